#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CPathRegion;

// The cell search engine shared by the regions and the route finder: the scratch cost field of the cell layers
// and a binary min-heap of cells. Heap storage grows past its first 4096 entries when a search needs it.
namespace route
{

constexpr uint16_t ScratchOpen = 0xFFFF;
constexpr uint16_t ScratchEdge = 0xFEFE;
constexpr uint16_t ScratchBlocked = 0xFFFE;
constexpr uint32_t NoStopKey = 0xFFFFFFFF;

struct SHeapEntry
{
    uint8_t x;
    uint8_t y;
    uint16_t cost;
};

class CCellHeap
{
public:
    static constexpr size_t InitialEntries = 4096;

    CCellHeap() : m_entries(InitialEntries + 1) {}
    void Clear() { m_count = 0; }
    bool IsEmpty() const { return m_count == 0; }
    // Adds a cell, sifting it up while its parent costs strictly more.
    void Push(int32_t x, int32_t y, uint16_t cost)
    {
        // One entry beyond the last stays free for the stop mark of Pop.
        if (m_count + 1 >= m_entries.size())
            m_entries.resize(m_entries.size() * 2);
        SHeapEntry* entries = m_entries.data();
        size_t i = m_count++;
        m_highWater = std::max(m_highWater, m_count);
        while (i > 0)
        {
            const size_t parent = (i - 1) / 2;
            if (entries[parent].cost <= cost)
                break;
            entries[i] = entries[parent];
            i = parent;
        }
        entries[i] = SHeapEntry{static_cast<uint8_t>(x), static_cast<uint8_t>(y), cost};
    }
    // Takes the root; the last entry refills it, sifting down towards the strictly cheaper child (the left one of
    // two equal ones) while that child costs less than the entry. Done as a walk of the hole down to a leaf along
    // the cheaper children and back up past every child that costs as much as the entry or more, which leaves the
    // same heap with fewer comparisons that can go either way.
    SHeapEntry Pop()
    {
        SHeapEntry* entries = m_entries.data();
        const SHeapEntry root = entries[0];
        const size_t count = --m_count;
        const SHeapEntry moved = entries[count];
        if (count == 0)
            return root;
        // No cost is above 0xFFFF: a right child at the end is never the strictly cheaper one.
        entries[count].cost = 0xFFFF;
        size_t i = 0;
        for (size_t left = 1; left < count; left = 2 * i + 1)
        {
            const size_t child = left + (entries[left + 1].cost < entries[left].cost ? 1 : 0);
            entries[i] = entries[child];
            i = child;
        }
        while (i > 0)
        {
            const size_t parent = (i - 1) / 2;
            if (entries[parent].cost < moved.cost)
                break;
            entries[i] = entries[parent];
            i = parent;
        }
        entries[i] = moved;
        return root;
    }
    // The most entries the heap has held.
    size_t GetHighWater() const { return m_highWater; }

private:
    std::vector<SHeapEntry> m_entries;
    size_t m_count = 0;
    size_t m_highWater = 0;
};

// The one heap of the searches.
CCellHeap& SearchHeap();

// The cells a search may touch: the current world's rectangle within the cell space (the whole space without a
// world); right and bottom exclusive.
struct SSearchBounds
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
SSearchBounds SearchBounds();

// Sets the cells of the smallest rectangle covering the regions' bounding boxes to ScratchOpen and the ring around
// it to ScratchEdge (no ring on a side at the current world's edge). Answers the third region's stop key (its number
// | chunk column << 8 | chunk row << 12) or NoStopKey.
uint32_t PrepareSearchWindow(const CPathRegion* r0, const CPathRegion* r1, const CPathRegion* r2);

} // namespace route
