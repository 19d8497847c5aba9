#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CGeneric;
class CStream;

// One object a search found: the object (one reference held by the list), its sort key, its distance and its
// attack score (-1: not scored).
struct SFoundObject
{
    CGeneric* object = nullptr;
    int32_t key = INT32_MAX;
    int32_t distance = INT32_MAX;
    int32_t score = -1;
};

// The list that searches fill and that scripts and computer players then sort and walk: one for the whole game,
// reused so that searches allocate only when it grows. Sorting is stable, so every peer gets the same order.
// Stream form (object archives): int32 count, int32 growth step (-1 keeps the list's own), then per entry an object
// reference and the key, distance and score as int32.
class CFoundObjectList
{
public:
    // The key and distance of a descending sort are taken from this value.
    static constexpr int32_t DescendingBase = 1000000;

    CFoundObjectList() = default;
    ~CFoundObjectList();
    CFoundObjectList(const CFoundObjectList&) = delete;
    CFoundObjectList& operator=(const CFoundObjectList&) = delete;

    // Releases every entry; the read position goes to the start.
    void Clear();
    // Appends an entry holding a new reference to the object.
    void Add(CGeneric* object, int32_t key, int32_t distance, int32_t score);
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    SFoundObject& operator[](int32_t i) { return m_entries[static_cast<size_t>(i)]; }
    const SFoundObject& operator[](int32_t i) const { return m_entries[static_cast<size_t>(i)]; }
    // By key, then distance; equal pairs keep their order.
    void SortAscending();
    // Both key and distance descending: each replaced by DescendingBase minus itself for the ascending sort.
    void SortDescending();
    // The read position to the start: 1 when there is an entry to read.
    int32_t Rewind();
    // The entry at the read position (the position moves on), or null past the end.
    CGeneric* Next();
    void SetReadPastEnd() { m_read = GetCount(); }
    int Load(CStream& stream);
    int Save(CStream& stream);

private:
    std::vector<SFoundObject> m_entries;
    int32_t m_read = 0;
    int32_t m_growBy = 0;
};

// The game's one list.
CFoundObjectList& FoundObjects();
