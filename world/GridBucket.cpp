/*
 * Covers what a bucket cannot do within its spare slots: growing into a heap block, shrinking, and
 * passing its entries through streams and lists. Each non-null entry owns one reference, so a move
 * copies the pointers, leaves the counts alone, and has the giving side null its slots. Growth,
 * removal and resizing keep every slot past the count null, including the one beyond the capacity,
 * which the header's Take relies on. Loading goes through a temporary list unless an empty bucket
 * reads from an archive.
 */
#include "world/GridBucket.h"

#include "core/CDynArray.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "world/snapshot/CObjectRefList.h"
#include "world/snapshot/ObjectRefListRead.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace
{

// A growable array's steps: the set one, or one eighth of the count within 4..1024.
int32_t NextStep(int32_t growBy, int32_t count)
{
    if (growBy != 0)
        return growBy;
    // With 11 entries, 11 / 8 gives 1, raised to 4, so a first block holds 15 entries plus the
    // null slot.
    return std::clamp(count / 8, CObjectRefList::MinAutoStep, CObjectRefList::MaxAutoStep);
}

} // namespace

void CGridBucket::AddToLargerBlock(CRefObject* entry)
{
    GrowTo(m_count + 1);
    m_entries[m_count++] = entry;
}

void CGridBucket::GrowTo(int32_t n)
{
    assert(n > m_capacity);
    // Summed in 64 bits so that a large step cannot overflow; n wins when one step is not enough.
    int64_t larger = static_cast<int64_t>(m_capacity) + NextStep(m_growBy, m_count);
    larger = std::max<int64_t>(std::min<int64_t>(larger, INT32_MAX), n);
    auto* block = static_cast<CRefObject**>(::operator new(sizeof(CRefObject*) * static_cast<size_t>(larger + 1)));
    std::memcpy(static_cast<void*>(block), static_cast<const void*>(GetData()),
                sizeof(CRefObject*) * static_cast<size_t>(m_count));
    std::fill(block + m_count, block + larger + 1, nullptr);
    // Tested before m_entries changes, as HasBlock compares that pointer. The inline slots are
    // nulled because SetSize may return to them later.
    if (HasBlock())
        ::operator delete(static_cast<void*>(m_entries));
    else
        std::fill(std::begin(m_inline), std::end(m_inline), nullptr);
    m_entries = block;
    m_capacity = static_cast<int32_t>(larger);
}

void CGridBucket::RemoveAt(int32_t i)
{
    if (i < 0 || i >= m_count)
        return;
    CRefObject** entries = GetData();
    if (entries[i] != nullptr)
        entries[i]->Release();
    // The release may have reached back into the bucket: read it again.
    entries = GetData();
    // The null slot is not moved along, so the last place is cleared separately.
    std::memmove(static_cast<void*>(entries + i), static_cast<const void*>(entries + i + 1),
                 sizeof(CRefObject*) * static_cast<size_t>(m_count - i - 1));
    entries[--m_count] = nullptr;
}

void CGridBucket::SetSize(int32_t n, int32_t growBy, int freeAll)
{
    // Stored before n is looked at, so the step changes even when n is negative.
    if (growBy != -1)
        m_growBy = std::clamp(growBy, 0, CObjectRefList::MaxStoredStep);
    if (n < 0)
        return;
    // An n equal to the count comes here too, which lets SetSize(0, -1, 1) free the block of an
    // already empty bucket.
    if (n <= m_count)
    {
        // Released front to back, as a growable array releases them.
        CRefObject** entries = GetData();
        for (int32_t i = n; i < m_count; ++i)
        {
            if (entries[i] != nullptr)
                entries[i]->Release();
        }
        entries = GetData();
        for (int32_t i = n; i < m_count; ++i)
            entries[i] = nullptr;
        m_count = n;
        if (n == 0 && freeAll != 0 && HasBlock())
        {
            // The inline slots were cleared when the entries moved out.
            ::operator delete(static_cast<void*>(std::exchange(m_entries, m_inline)));
            m_capacity = InlineEntries;
        }
        return;
    }
    if (n > m_capacity)
        GrowTo(n);
    // The slots past the entries are null already.
    m_count = n;
}

int CGridBucket::Save(CStream& stream)
{
    // CObjectRefList::Save, over the bucket's entries.
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    stream.WriteInt(m_count).WriteInt(m_growBy);
    // A failed stream ends the loop, but the result is still 1; the stream's state carries the
    // failure.
    for (int32_t i = 0; i < m_count && stream.IsGood(); ++i)
    {
        if (archive == nullptr)
        {
            CObjectRefListRule::Write(stream, (*this)[i]);
            continue;
        }
        if (i + 1 < m_count)
            archive->PrefetchObjectRef((*this)[i + 1]);
        archive->WriteObjectRef((*this)[i]);
    }
    return 1;
}

int CGridBucket::Load(CStream& stream)
{
    // CObjectRefList::Load. An empty bucket reads an archive's references straight into itself, growing as the
    // list would hand them over (its growth step first, then one entry after another).
    CObjectArchive* archive = ObjectListArchive(stream);
    if (archive == nullptr || m_count != 0)
    {
        // The list's own Load decides what becomes of entries already held. MoveEntriesTo empties
        // the bucket first, as TakeEntriesFrom requires.
        CObjectRefList list;
        MoveEntriesTo(list);
        const int result = list.Load(stream);
        TakeEntriesFrom(list);
        return result;
    }
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!stream.IsGood())
        return 1;
    if (step != -1)
        m_growBy = std::clamp(step, 0, CObjectRefList::MaxStoredStep);
    // Checked before any entry is added; the 64-bit product keeps a huge count from wrapping past
    // the bound.
    if (count < 0 || static_cast<int64_t>(count) * CObjectRefListRule::StreamSize > stream.GetReadableBound())
    {
        TraceLog("%s refused: count %d does not fit the data\n", "Object list", count);
        stream.SetState(CStream::StateNotAllowed);
        return 1;
    }
    ReadObjectRefElements(*archive, count, [this](CRefObject* element) { Add(element); });
    return 1;
}

void CGridBucket::MoveEntriesTo(CObjectRefList& list)
{
    assert(list.GetSize() == 0);
    list.SetSize(m_count, m_growBy, 1);
    std::copy(begin(), end(), list.GetData());
    // The list owns the references now, so the slots are nulled without a release.
    Shorten(0);
}

void CGridBucket::TakeEntriesFrom(CObjectRefList& list)
{
    assert(m_count == 0);
    // Set before the Adds, whose growth uses it.
    m_growBy = list.GetGrowBy();
    for (CRefObject*& entry : list)
        Add(std::exchange(entry, nullptr));
    // The entries were exchanged for null, so this frees the list's storage and releases nothing.
    list.SetSize(0, -1, 1);
}
