#pragma once

#include "core/ArrayTypes.h"
#include "world/route/CPathRegion.h"

#include <cstdint>

// The route queries of ground units: each answers the next few steps as a route word (see RouteWord.h). A query
// follows the unit's region path (kept between queries, rebuilt when it no longer starts in the unit's region), picks
// a goal at most two regions ahead, searches the cells of a window around those regions from the goal back to the
// unit and walks the cost field downhill. The cost tables hold 16 values by cell type (0 impassable) and 8 by
// occupancy value (0xFFFF impassable); the owner id marks the unit's own cells in the level tag layer (0 for none).
namespace route
{

uint64_t FindRoute(int32_t fx, int32_t fy, int32_t fl, int32_t tx, int32_t ty, int32_t tl, int32_t movementClass,
                   const uint16_t* terrain, const uint16_t* occupancy, uint16_t owner, CRegionPath& path);
// In role-playing games, for class 0 on open ground within 32 cells on one level: one search in a window around
// both cells, without the region graph. 1 and the route word when it produced a route.
int32_t FindShortRoute(int32_t fx, int32_t fy, int32_t fl, int32_t tx, int32_t ty, int32_t tl, int32_t movementClass,
                       const uint16_t* terrain, const uint16_t* occupancy, uint16_t owner, CRegionPath& path,
                       uint64_t& route);
// The cell of region A whose passage object leads into region B: 1 and the cell, else 0.
int32_t FindPassageCell(int32_t& x, int32_t& y, const CPathRegion* a, const CPathRegion* b);
// Moves the cell to the region's cell nearest to it (unchanged when the region has no cell left).
void ClampGoalToRegion(int32_t& x, int32_t& y, const CPathRegion* region);
// Among the regions the last region search reached, the one nearest to the goal: in the goal's chunk, or the first
// chunk on the line from the goal's chunk to the start's that holds one. Null when there is none.
CPathRegion* FindNearestReachedRegion(int32_t sx, int32_t sy, int32_t gx, int32_t gy, int32_t level);
// Chains route queries (at most 50) into the cells of a whole route, through passages. 1 when it ended normally
// (reached, stopped at a passage without exit, or out of queries), 0 when there is no route.
int32_t TraceRoute(int32_t fx, int32_t fy, int32_t fl, int32_t tx, int32_t ty, int32_t tl, int32_t movementClass,
                   const uint16_t* terrain, const uint16_t* occupancy, CRegionPath& path, CShort3Array& cells);

} // namespace route
