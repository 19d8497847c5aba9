#pragma once

#include "world/route/CPathRegion.h"

#include <cstdint>

// The cell search of a route query and the walk down the cost field it leaves.
namespace route
{

// What a unit pays for a cell: by cell type (0 impassable) and by occupancy value (0xFFFF impassable).
struct SRouteCosts
{
    const uint16_t* terrain;
    const uint16_t* occupancy;
};

// Cheapest-cost search from the goal towards the from cell inside the prepared window, without heuristic. A cell of
// occupancy 4 is entered even through a closed passage bit; cells the unit holds itself (occupancy 1 or 2 and its
// owner id in the level tag layer) cost occupancy[0]. Answers the from cell's cost, 0 when it cannot be reached.
uint32_t FindPath(int32_t fx, int32_t fy, int32_t gx, int32_t gy, int32_t level, const uint16_t* terrain,
                  const uint16_t* occupancy, uint16_t owner);
// Walks the cost field downhill from the from cell (at most 19 steps) and keeps the region path up to date. Stops on
// the goal, on entering the region of the stop key, or after 19 steps.
uint64_t WalkRoute(int32_t fx, int32_t fy, int32_t level, int32_t movementClass, uint32_t key, CRegionPath& path);
// The downhill step from a cell: the first of the directions whose passage bit is open that leads to the lowest cost
// below the cell's own; -1 when there is none.
int32_t DownhillStep(int32_t x, int32_t y, int32_t level);

// Cells taken from the heap by the last FindPath (benchmarks).
uint32_t GetLastCellsExpanded();

// Every FindPath since the start of the program and the cells they took from the heap (benchmarks).
struct SCellSearchTotals
{
    uint64_t searches = 0;
    uint64_t cellsExpanded = 0;
};
SCellSearchTotals GetCellSearchTotals();

} // namespace route
