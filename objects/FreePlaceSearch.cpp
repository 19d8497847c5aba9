#include "objects/FreePlaceSearch.h"

#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <array>

namespace
{

// Level 0 takes cells of these types (bit n for cell type n): 0 to 4 and 7.
constexpr uint32_t FreeGroundTypes = 0x9F;

// The search's scratch: a visited bit per cell and a queue of cells, each (y << 16) | x. Every cell enters the queue
// at most once, so room for every cell of the grid is room for any search; nothing is allocated while searching.
struct SFreePlaceScratch
{
    std::array<uint64_t, CCellLayers::Cells / 64> visited;
    std::array<uint32_t, CCellLayers::Cells> queue;
};

SFreePlaceScratch& Scratch()
{
    static SFreePlaceScratch* const scratch = new SFreePlaceScratch();
    return *scratch;
}

// Whether an object that is no moveable unit may stand on a cell of a level (0 or 1).
bool IsFreeCellFor(int32_t x, int32_t y, int32_t level)
{
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (CellOccupancy(word, level) != 0)
        return false;
    if (level == 0)
        return ((FreeGroundTypes >> (word & CCellLayers::CellTypeMask)) & 1) != 0;
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
}

} // namespace

int32_t FindFreePlaceNear(CW* world, CGeneric* object, int32_t x, int32_t y, int32_t level, int32_t& outX,
                          int32_t& outY)
{
    if (world == nullptr || object == nullptr || level < 0 || level >= CCellLayers::Levels)
        return 0;
    CMoveable* unit = IsA(object->GetClassId(), ClassIds::Moveable) ? object->AsMoveable() : nullptr;
    const CInt4& rect = world->m_rect;
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom || !IsCellInside(x, y))
        return 0;
    // The inner rectangle, maxima included. A border narrower than one cell would put the maxima on the right and
    // bottom edges, which lie outside the map: the steps keep to the map and the grid whatever the border.
    const int32_t border = world->m_nBorder;
    const int32_t minX = std::max({rect.left + border, rect.left, 0});
    const int32_t maxX = std::min({rect.right - border, rect.right - 1, CCellLayers::Size - 1});
    const int32_t minY = std::max({rect.top + border, rect.top, 0});
    const int32_t maxY = std::min({rect.bottom - border, rect.bottom - 1, CCellLayers::Size - 1});

    SFreePlaceScratch& scratch = Scratch();
    scratch.visited.fill(0);
    uint32_t* const queue = scratch.queue.data();
    uint64_t* const visited = scratch.visited.data();
    int32_t head = 0;
    int32_t tail = 0;
    const auto enqueue = [&](int32_t cx, int32_t cy) {
        const auto index = static_cast<uint32_t>(CellIndex(cx, cy));
        uint64_t& bits = visited[index >> 6];
        const uint64_t bit = uint64_t{1} << (index & 63);
        if ((bits & bit) != 0)
            return;
        bits |= bit;
        queue[tail++] = (static_cast<uint32_t>(cy) << 16) | static_cast<uint32_t>(cx);
    };
    // The wanted cell counts as visited, so no neighbour queues it again: one queue entry per cell at most.
    enqueue(x, y);
    while (head < tail)
    {
        const uint32_t cell = queue[head++];
        const auto cx = static_cast<int32_t>(cell & 0xFFFF);
        const auto cy = static_cast<int32_t>(cell >> 16);
        const bool free = unit != nullptr ? unit->CanStandOnCell(cx, cy, level) != 0 : IsFreeCellFor(cx, cy, level);
        if (free)
        {
            outX = cx;
            outY = cy;
            return 1;
        }
        const bool right = cx < maxX;
        const bool left = cx > minX;
        const bool down = cy < maxY;
        const bool up = cy > minY;
        if (right)
            enqueue(cx + 1, cy);
        if (left)
            enqueue(cx - 1, cy);
        if (down)
            enqueue(cx, cy + 1);
        if (up)
            enqueue(cx, cy - 1);
        if (right && down)
            enqueue(cx + 1, cy + 1);
        if (left && down)
            enqueue(cx - 1, cy + 1);
        if (right && up)
            enqueue(cx + 1, cy - 1);
        if (left && up)
            enqueue(cx - 1, cy - 1);
    }
    return 0;
}
