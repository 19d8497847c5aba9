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

    CCellHeap() { m_entries.reserve(InitialEntries); }
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }
    // Adds a cell, sifting it up while its parent costs strictly more.
    void Push(int32_t x, int32_t y, uint16_t cost)
    {
        m_entries.push_back(SHeapEntry{static_cast<uint8_t>(x), static_cast<uint8_t>(y), cost});
        m_highWater = std::max(m_highWater, m_entries.size());
        SHeapEntry* entries = m_entries.data();
        size_t i = m_entries.size() - 1;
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
    // Takes the root; the last entry refills it, sifting down towards the strictly cheaper child.
    SHeapEntry Pop()
    {
        SHeapEntry* entries = m_entries.data();
        const SHeapEntry root = entries[0];
        const SHeapEntry moved = m_entries.back();
        m_entries.pop_back();
        const size_t count = m_entries.size();
        if (count == 0)
            return root;
        size_t i = 0;
        for (;;)
        {
            const size_t left = 2 * i + 1;
            if (left >= count)
                break;
            size_t child = left;
            if (left + 1 < count && entries[left + 1].cost < entries[left].cost)
                child = left + 1;
            if (entries[child].cost >= moved.cost)
                break;
            entries[i] = entries[child];
            i = child;
        }
        entries[i] = moved;
        return root;
    }
    // The most entries the heap has held.
    size_t GetHighWater() const { return m_highWater; }

private:
    std::vector<SHeapEntry> m_entries;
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
