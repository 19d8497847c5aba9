#pragma once

#include "world/CellLayers.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

// Textbook searches over the cell graph the route finder works on, for tests and benchmarks to check it against: a
// flood fill over the cells of a movement class's types, steps in eight directions through open passage bits, and a
// Dijkstra with the route finder's cost tables.
namespace routeoracle
{

constexpr uint32_t ClassMasks[3] = {0x00FF, 0x07FF, 0x0700};
constexpr int32_t StepX[8] = {0, 1, 0, -1, -1, 1, 1, -1};
constexpr int32_t StepY[8] = {-1, 0, 1, 0, -1, -1, 1, 1};

inline uint32_t CellType(int32_t x, int32_t y, int32_t level)
{
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
        return word & 0xF;
    return (word & 0x80000) != 0 ? 0 : 15;
}

// Whether the step from (x, y) in direction d is open: the link bit is stored in the lower or right cell.
inline bool StepOpen(int32_t x, int32_t y, int32_t d, int32_t level)
{
    const int32_t nx = x + StepX[d];
    const int32_t ny = y + StepY[d];
    if (nx < 0 || ny < 0 || nx >= CCellLayers::Size || ny >= CCellLayers::Size)
        return false;
    // The cell holding the bit: the lower of the two, or the right one on a row.
    int32_t hx = x;
    int32_t hy = y;
    int32_t bit = 0;
    switch (d)
    {
    case 0: bit = 0; break;
    case 1: hx = nx; bit = 1; break;
    case 2: hy = ny; bit = 0; break;
    case 3: bit = 1; break;
    case 4: bit = 2; break;
    case 5: bit = 3; break;
    case 6: hx = nx; hy = ny; bit = 2; break;
    default: hx = nx; hy = ny; bit = 3; break;
    }
    return ((CellLayers().cellWord[CellIndex(hx, hy)] >> (4 + 4 * level + bit)) & 1) != 0;
}

// Whether a cell can hold a region of the class: its type is admitted and, when an obstacle stands on it, a step
// out of it is open.
inline bool Admitted(int32_t x, int32_t y, int32_t level, int32_t movementClass)
{
    if (((ClassMasks[movementClass] >> CellType(x, y, level)) & 1) == 0)
        return false;
    if (((CellLayers().cellWord[CellIndex(x, y)] >> (12 + 3 * level)) & 7) != 4)
        return true;
    for (int32_t d = 0; d < 8; ++d)
    {
        if (StepOpen(x, y, d, level))
            return true;
    }
    return false;
}

// Breadth-first flood from a cell over admitted cells: 1 for every cell reached (nothing when the start is not
// admitted).
inline std::vector<uint8_t> Flood(int32_t movementClass, int32_t level, int32_t x, int32_t y)
{
    std::vector<uint8_t> reached(CCellLayers::Cells, 0);
    if (!Admitted(x, y, level, movementClass))
        return reached;
    std::deque<int32_t> queue{CellIndex(x, y)};
    reached[static_cast<size_t>(CellIndex(x, y))] = 1;
    while (!queue.empty())
    {
        const int32_t cell = queue.front();
        queue.pop_front();
        const int32_t cx = cell % CCellLayers::Size;
        const int32_t cy = cell / CCellLayers::Size;
        for (int32_t d = 0; d < 8; ++d)
        {
            const int32_t nx = cx + StepX[d];
            const int32_t ny = cy + StepY[d];
            if (!StepOpen(cx, cy, d, level) || reached[static_cast<size_t>(CellIndex(nx, ny))] != 0 ||
                !Admitted(nx, ny, level, movementClass))
                continue;
            reached[static_cast<size_t>(CellIndex(nx, ny))] = 1;
            queue.push_back(CellIndex(nx, ny));
        }
    }
    return reached;
}

// The costs of the textbook Dijkstra below: by cell type (0 impassable) and by occupancy value (0xFFFF impassable).
struct Costs
{
    const uint16_t* terrain;
    const uint16_t* occupancy;
    uint16_t owner;
};

constexpr uint32_t Unreached = 0xFFFFFFFF;

// What entering a cell costs, Unreached when it cannot be entered: its type's terrain cost plus its occupancy's
// cost, or occupancy cost 0 for a cell the owner holds (occupancy 1 or 2 and the owner id in the level tag layer).
inline uint32_t EnterCost(int32_t x, int32_t y, int32_t level, const Costs& costs)
{
    const uint32_t occupancy = (CellLayers().cellWord[CellIndex(x, y)] >> (12 + 3 * level)) & 7;
    const uint32_t terrain = costs.terrain[CellType(x, y, level)];
    const bool own = (occupancy == 1 || occupancy == 2) && costs.owner != 0 &&
                     CellLayers().levelTag[level][CellIndex(x, y)] == costs.owner;
    const uint32_t extra = costs.occupancy[own ? 0 : occupancy];
    if (terrain == 0 || extra == 0xFFFF)
        return Unreached;
    return terrain + extra;
}

// Whether a step may enter (nx, ny) from (x, y): through an open passage bit, or from any side into a cell whose
// occupancy is 4.
inline bool CanEnter(int32_t x, int32_t y, int32_t d, int32_t level)
{
    const int32_t nx = x + StepX[d];
    const int32_t ny = y + StepY[d];
    if (nx < 0 || ny < 0 || nx >= CCellLayers::Size || ny >= CCellLayers::Size)
        return false;
    return StepOpen(x, y, d, level) || ((CellLayers().cellWord[CellIndex(nx, ny)] >> (12 + 3 * level)) & 7) == 4;
}

// Textbook Dijkstra from a start cell over the cells of the rectangle (right and bottom exclusive) with a binary
// heap: the cost of every cell, Unreached for those it cannot reach. Straight and diagonal steps cost the same.
inline std::vector<uint32_t> Dijkstra(int32_t level, int32_t sx, int32_t sy, const Costs& costs, int32_t left = 0,
                                      int32_t top = 0, int32_t right = CCellLayers::Size,
                                      int32_t bottom = CCellLayers::Size)
{
    std::vector<uint32_t> distance(CCellLayers::Cells, Unreached);
    using Entry = std::pair<uint32_t, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    distance[static_cast<size_t>(CellIndex(sx, sy))] = 0;
    open.emplace(0, CellIndex(sx, sy));
    while (!open.empty())
    {
        const auto [cost, cell] = open.top();
        open.pop();
        if (cost != distance[static_cast<size_t>(cell)])
            continue;
        const int32_t x = cell % CCellLayers::Size;
        const int32_t y = cell / CCellLayers::Size;
        for (int32_t d = 0; d < 8; ++d)
        {
            const int32_t nx = x + StepX[d];
            const int32_t ny = y + StepY[d];
            if (nx < left || ny < top || nx >= right || ny >= bottom || !CanEnter(x, y, d, level))
                continue;
            const uint32_t step = EnterCost(nx, ny, level, costs);
            if (step == Unreached)
                continue;
            const auto n = static_cast<size_t>(CellIndex(nx, ny));
            if (cost + step < distance[n])
            {
                distance[n] = cost + step;
                open.emplace(cost + step, static_cast<int32_t>(n));
            }
        }
    }
    return distance;
}

} // namespace routeoracle
