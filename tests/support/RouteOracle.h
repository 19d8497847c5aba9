#pragma once

#include "world/CellLayers.h"

#include <cstdint>
#include <deque>
#include <vector>

// A textbook search over the cell graph the route finder works on, for tests and benchmarks to check it against:
// cells of the movement class's types, steps in eight directions through open passage bits.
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

} // namespace routeoracle
