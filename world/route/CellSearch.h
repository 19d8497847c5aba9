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

    // The heap's storage and count held in locals while one search runs (they go back to the heap when the run
    // ends). Entries are packed as cost << 16 | y << 8 | x, so a cell index of the 256-wide cell space is its low
    // half.
    class CRun
    {
    public:
        explicit CRun(CCellHeap& heap)
            : m_heap(heap), m_entries(heap.m_entries.data()), m_capacity(heap.m_entries.size()),
              m_count(heap.m_count), m_highWater(heap.m_highWater)
        {
        }
        ~CRun()
        {
            m_heap.m_count = m_count;
            m_heap.m_highWater = m_highWater;
        }
        CRun(const CRun&) = delete;
        CRun& operator=(const CRun&) = delete;

        void Clear() { m_count = 0; }
        bool IsEmpty() const { return m_count == 0; }
        // Adds the cell y << 8 | x, sifting it up while its parent costs strictly more.
        void Push(uint32_t cell, uint16_t cost)
        {
            // One entry beyond the last stays free for the stop mark of Pop.
            if (m_count + 1 >= m_capacity)
                Grow();
            uint32_t* entries = m_entries;
            size_t i = m_count++;
            m_highWater = std::max(m_highWater, m_count);
            while (i > 0)
            {
                const size_t parent = (i - 1) / 2;
                if ((entries[parent] >> 16) <= cost)
                    break;
                entries[i] = entries[parent];
                i = parent;
            }
            entries[i] = static_cast<uint32_t>(cost) << 16 | cell;
        }
        // Takes the root (cost << 16 | cell); the last entry refills it, sifting down towards the strictly cheaper
        // child (the left one of two equal ones) while that child costs less than the entry. Done as a walk of the
        // hole down to a leaf along the cheaper children and back up past every child that costs as much as the
        // entry or more, which leaves the same heap with fewer comparisons that can go either way.
        uint32_t Pop()
        {
            uint32_t* entries = m_entries;
            const uint32_t root = entries[0];
            const size_t count = --m_count;
            const uint32_t moved = entries[count];
            if (count == 0)
                return root;
            // No cost is above 0xFFFF: a right child at the end is never the strictly cheaper one.
            entries[count] = 0xFFFF0000u;
            size_t i = 0;
            // Two levels a step while all four grandchildren are entries, so the loads of a step do not wait for
            // its first choice.
            while (4 * i + 6 < count)
            {
                const size_t left = 2 * i + 1;
                const size_t grandLeft = 4 * i + 3;
                const uint32_t l = entries[left];
                const uint32_t r = entries[left + 1];
                const size_t pickRight = r < (l & 0xFFFF0000u) ? 1 : 0;
                const size_t underLeft = entries[grandLeft + 1] < (entries[grandLeft] & 0xFFFF0000u) ? 1 : 0;
                const size_t underRight = entries[grandLeft + 3] < (entries[grandLeft + 2] & 0xFFFF0000u) ? 3 : 2;
                const size_t child = left + pickRight;
                const size_t grandchild = grandLeft + (pickRight != 0 ? underRight : underLeft);
                entries[i] = pickRight != 0 ? r : l;
                entries[child] = entries[grandchild];
                i = grandchild;
            }
            for (size_t left = 2 * i + 1; left < count; left = 2 * i + 1)
            {
                // Whether the right child costs strictly less: the left one's cost alone, as a whole entry, is
                // below every entry of that cost.
                const size_t child = left + (entries[left + 1] < (entries[left] & 0xFFFF0000u) ? 1 : 0);
                entries[i] = entries[child];
                i = child;
            }
            const uint32_t movedCost = moved & 0xFFFF0000u;
            while (i > 0)
            {
                const size_t parent = (i - 1) / 2;
                if (entries[parent] < movedCost)
                    break;
                entries[i] = entries[parent];
                i = parent;
            }
            entries[i] = moved;
            return root;
        }

    private:
        void Grow()
        {
            m_heap.m_entries.resize(m_capacity * 2);
            m_entries = m_heap.m_entries.data();
            m_capacity = m_heap.m_entries.size();
        }

        CCellHeap& m_heap;
        uint32_t* m_entries;
        size_t m_capacity;
        size_t m_count;
        size_t m_highWater;
    };

    CCellHeap() : m_entries(InitialEntries + 1) {}
    void Clear() { m_count = 0; }
    bool IsEmpty() const { return m_count == 0; }
    void Push(int32_t x, int32_t y, uint16_t cost)
    {
        CRun(*this).Push(static_cast<uint32_t>(y & 0xFF) << 8 | static_cast<uint32_t>(x & 0xFF), cost);
    }
    SHeapEntry Pop()
    {
        const uint32_t entry = CRun(*this).Pop();
        return SHeapEntry{static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8),
                          static_cast<uint16_t>(entry >> 16)};
    }
    // The most entries the heap has held.
    size_t GetHighWater() const { return m_highWater; }

private:
    std::vector<uint32_t> m_entries;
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
