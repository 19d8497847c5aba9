#pragma once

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
    void Push(int32_t x, int32_t y, uint16_t cost);
    // Takes the root; the last entry refills it, sifting down towards the strictly cheaper child.
    SHeapEntry Pop();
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
