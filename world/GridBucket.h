#pragma once

#include "core/CRefObject.h"

#include <cassert>
#include <cstdint>
#include <cstring>

class CObjectRefList;
class CStream;

// A bucket of the object grid: one counted reference per entry, in the order the objects entered. The first
// InlineEntries entries live inside the bucket itself, next to its count and live stamp, so that a bucket of a few
// objects is one piece of memory; a bucket that outgrows them moves its entries to a block of their own, which it
// keeps (as a growable array keeps its block) until it is emptied for good. Every slot past the entries is null, and
// there is always one more slot than the capacity, so that a removal can move the entries after it down two at a
// time. The growth step is kept only for the stream form, which is a CObjectRefList's (count, growth step, the
// references): saved games do not see where the entries live.
class alignas(64) CGridBucket
{
public:
    static constexpr int32_t InlineEntries = 11;

    CGridBucket() = default;
    CGridBucket(const CGridBucket&) = delete;
    CGridBucket& operator=(const CGridBucket&) = delete;
    // Not released here: the grid drops its buckets itself (FreeObjectGrid), while the objects can still go.
    ~CGridBucket() = default;

    int32_t GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    int32_t GetGrowBy() const { return m_growBy; }

    CRefObject** GetData() { return m_entries; }
    CRefObject* const* GetData() const { return m_entries; }
    CRefObject** begin() { return GetData(); }
    CRefObject** end() { return GetData() + m_count; }
    CRefObject* const* begin() const { return GetData(); }
    CRefObject* const* end() const { return GetData() + m_count; }

    // No bounds check in release builds: callers keep i within 0..count-1.
    CRefObject*& operator[](int32_t i)
    {
        assert(i >= 0 && i < m_count);
        return GetData()[i];
    }
    CRefObject* const& operator[](int32_t i) const
    {
        assert(i >= 0 && i < m_count);
        return GetData()[i];
    }

    // Appends an entry with the reference the caller hands over.
    void Add(CRefObject* entry)
    {
        if (m_count < m_capacity)
        {
            m_entries[m_count++] = entry;
            return;
        }
        AddToLargerBlock(entry);
    }

    // Whether Add can append without a larger block; AddInPlace is Add when it can. MakeRoom moves the entries to the
    // larger block Add would move them to when there is no room.
    bool HasRoom() const { return m_count < m_capacity; }
    void MakeRoom()
    {
        if (!HasRoom())
            GrowTo(m_count + 1);
    }
    void AddInPlace(CRefObject* entry)
    {
        assert(HasRoom());
        m_entries[m_count++] = entry;
    }

    // Drops the entry at i (releasing it when not null) and moves the ones after it down, keeping their order.
    void RemoveAt(int32_t i);

    // As a growable array of references resizes: growBy -1 keeps the growth step, another value replaces it (clamped
    // to what a stream may hold); entries past n are released, new ones are null; n 0 with freeAll also gives back
    // the entries' block. A negative n changes nothing.
    void SetSize(int32_t n, int32_t growBy = -1, int freeAll = 1);

    // Shortens to n entries without releasing the ones past n: the caller has moved them or taken their references.
    void Shorten(int32_t n)
    {
        assert(n >= 0 && n <= m_count);
        CRefObject** entries = GetData();
        for (int32_t i = n; i < m_count; ++i)
            entries[i] = nullptr;
        m_count = n;
    }

    // Takes the entry out, its reference going to the caller, the entries after it moving down one place in their
    // order. False, changing nothing, when the bucket does not hold it.
    bool Take(const CRefObject* entry)
    {
        CRefObject** at = GetData();
        const int32_t count = m_count;
        CRefObject** const end = at + count;
        for (;; ++at)
        {
            if (at == end)
                return false;
            if (*at == entry)
                break;
        }
        assert(*end == nullptr);
        // Two at a time, the null slot past the entries coming down behind the last: a short loop, no library call,
        // for the few entries a bucket usually has.
        CRefObject** const last = end - 1;
        for (; at < last; at += 2)
            std::memmove(static_cast<void*>(at), static_cast<const void*>(at + 1), 2 * sizeof(CRefObject*));
        *last = nullptr;
        m_count = count - 1;
        return true;
    }

    // The stream form of CObjectRefList, read through one.
    int Save(CStream& stream);
    int Load(CStream& stream);

    // Hands the entries and the growth step over to `list` (empty before), the bucket left empty with its block;
    // TakeEntriesFrom takes a list's entries and growth step into the empty bucket, leaving the list empty.
    void MoveEntriesTo(CObjectRefList& list);
    void TakeEntriesFrom(CObjectRefList& list);

    // The grid's bookkeeping, kept with the entries so that one look-up reads them together: whether the bucket is
    // present (from its first insertion until dropped), and CLinkObject::UnlinkCount() when it was last found to
    // hold only linked objects (0 when unknown, and always 0 while absent).
    bool IsPresent() const { return m_present; }
    void SetPresent(bool present) { m_present = present; }
    uint64_t& LiveStamp() { return m_liveStamp; }

private:
    void AddToLargerBlock(CRefObject* entry);
    // Moves the entries to a block of at least n (more than the capacity) entries: the capacity grows by the growth
    // step, as a growable array's does.
    void GrowTo(int32_t n);
    bool HasBlock() const { return m_entries != m_inline; }

    uint64_t m_liveStamp = 0;
    // Where the entries live: m_inline, or their block once they outgrew the bucket; the capacity there (the null
    // slot after it not counted).
    CRefObject** m_entries = m_inline;
    int32_t m_count = 0;
    int32_t m_capacity = InlineEntries;
    int32_t m_growBy = 0;
    bool m_present = false;
    CRefObject* m_inline[InlineEntries + 1] = {};
};

static_assert(sizeof(CGridBucket) == 128, "a bucket is two cache lines: its bookkeeping and the first entries");
