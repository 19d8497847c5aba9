#pragma once

#include "core/CInt4.h"

#include <cstdint>

// Road blocks: roads are laid as 2 x 2 cells of surface kind 7 anchored at their top-left cell. These checks decide
// where a side may lay one; the road commands lay it themselves. Bounds are a world's map rectangle, right and
// bottom exclusive.
namespace roadblocks
{

inline constexpr uint8_t RoadSurface = 7;
inline constexpr uint8_t BarredSurface = 4;

// All four cells of the block at (x, y) are road (a block reaching off the map is not).
int32_t IsRoadBlock2x2(int32_t x, int32_t y);
// One of the four cells has the surface that bars roads.
int32_t IsBlock2x2RoadBarred(int32_t x, int32_t y);
// A road block may be laid at (x, y): on level 0, anchored on open ground without a standing object, not road
// already, not barred, and beside a road, a road cell or a bridge piece.
int32_t CanPlaceRoadBlock(int32_t x, int32_t y, int32_t level, const CInt4& bounds);
// One of the four blocks anchored at the cells of the block at (x, y) may be laid; mask bit k for each anchor
// k (0 (x, y), 1 (x + 1, y), 2 (x, y + 1), 3 (x + 1, y + 1)) whose block could be laid, connected or not.
int32_t CanPlaceRoadArea(int32_t x, int32_t y, int32_t level, const CInt4& bounds, uint32_t& mask);

// One connected piece may stand on the cell: on level 0, a cell type below 8 other than 4 and 6. The placement mode
// 4 (walkways) refuses cells of type 5 and 7 and a standing object (occupancy 4) but not units; any other mode refuses
// type 5 and anything standing there, and mode 2 also the exit and dock cells of the buildings near it.
int32_t CanPlaceConnectedPiece(int32_t kind, int32_t x, int32_t y, int32_t level, const CInt4& bounds);

} // namespace roadblocks
