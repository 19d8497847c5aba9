/*
 * Keeps search results as counted references with sort values, and hands them out one by one
 * through a read position. A search clears the list and appends to it, a sort reorders it, and
 * Rewind must come before the walk with Next if the position is not at the start. Sorting leaves
 * the read position where it is. Loading replaces the contents, and a failed load can leave the
 * entries read so far.
 */
#include "objects/active/CFoundObjectList.h"

#include "core/CObjectRefRule.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"

#include <algorithm>

CFoundObjectList::~CFoundObjectList()
{
    Clear();
}

void CFoundObjectList::Clear()
{
    // Taken out first: a release may end an object that searches the list again.
    std::vector<SFoundObject> entries;
    entries.swap(m_entries);
    m_read = 0;
    for (SFoundObject& entry : entries)
    {
        if (entry.object != nullptr)
            entry.object->Release();
    }
    // The emptied vector is handed back to keep its storage, unless a release has added new
    // entries in the meantime.
    entries.clear();
    if (m_entries.empty())
        m_entries.swap(entries);
}

void CFoundObjectList::Add(CGeneric* object, int32_t key, int32_t distance, int32_t score)
{
    if (object != nullptr)
        object->AddRef();
    m_entries.push_back(SFoundObject{object, key, distance, score});
}

void CFoundObjectList::SortAscending()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const SFoundObject& a, const SFoundObject& b)
                     { return a.key != b.key ? a.key < b.key : a.distance < b.distance; });
}

void CFoundObjectList::SortDescending()
{
    // Applying the flip twice restores the values. Keys 30 and 50 become 999970 and 999950, so 50
    // sorts first; equal entries keep their order, which reversing an ascending result would not
    // achieve.
    auto flip = [this]
    {
        for (SFoundObject& entry : m_entries)
        {
            entry.key = DescendingBase - entry.key;
            entry.distance = DescendingBase - entry.distance;
        }
    };
    flip();
    SortAscending();
    flip();
}

int32_t CFoundObjectList::Rewind()
{
    m_read = 0;
    return m_entries.empty() ? 0 : 1;
}

CGeneric* CFoundObjectList::Next()
{
    if (m_read < 0 || m_read >= GetCount())
        return nullptr;
    return m_entries[static_cast<size_t>(m_read++)].object;
}

int CFoundObjectList::Load(CStream& stream)
{
    constexpr int32_t EntryBytes = 16;
    Clear();
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!stream.IsGood())
        return 0;
    if (step != -1)
        m_growBy = step;
    // The product is formed in 64 bits so a huge count cannot wrap past the test, and it is
    // refused before any entry is read.
    if (count < 0 || static_cast<int64_t>(count) * EntryBytes > stream.GetReadableBound())
    {
        TraceLog("Found-object list refused: count %d does not fit the data\n", count);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        SFoundObject entry;
        // The object read carries the count it was saved with, which holds the list's reference.
        CObjectRefRule<CGeneric>::Read(stream, entry.object);
        stream.ReadInt(entry.key).ReadInt(entry.distance).ReadInt(entry.score);
        m_entries.push_back(entry);
    }
    return stream.IsGood() ? 1 : 0;
}

int CFoundObjectList::Save(CStream& stream)
{
    stream.WriteInt(GetCount()).WriteInt(m_growBy);
    for (const SFoundObject& entry : m_entries)
    {
        if (!stream.IsGood())
            break;
        CObjectRefRule<CGeneric>::Write(stream, entry.object);
        stream.WriteInt(entry.key).WriteInt(entry.distance).WriteInt(entry.score);
    }
    return stream.IsGood() ? 1 : 0;
}

// Built on the first call and shared by all callers, so a new search replaces the results of the
// last one.
CFoundObjectList& FoundObjects()
{
    static CFoundObjectList list;
    return list;
}
