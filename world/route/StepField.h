#pragma once

#include <cstddef>
#include <cstdint>

// Routes over the ground class layer, for the units that follow it instead of the region graph: a straight line up
// to the first blocked cell, and a cheapest-cost field over the step values (the top four bits of a cell's ground
// class; 15 impassable) of the whole world with its downhill walk. All answer route words (RouteWord.h).
namespace route
{

// The straight line from one cell towards another; ends before a cell whose ground class is 0xF000 or more.
uint64_t FindLineRoute(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t heading);
// Route a followed by route b, as far as 19 steps go; a keeps its goal and path bits.
uint64_t AppendRoute(uint64_t a, uint64_t b);
// The cost field from the target over the world; answers the unit cell's cost, 0 when it was not reached.
uint32_t FindStepFieldPath(int32_t ux, int32_t uy, int32_t tx, int32_t ty);
// Walks the field the last FindStepFieldPath left, from the unit's cell.
uint64_t WalkStepFieldRoute(int32_t x, int32_t y);
// The next unit stamp: 2, 4, ... 0xFFFE, then 1, 3, ... 0xFFFF; at each wrap every moveable unit in the object grid
// forgets its stamp.
uint16_t NextRouteStamp();
// Sets the stamp counter (tests).
void SetRouteStampCounter(uint16_t value);
// The most entries the step field's open list has held (benchmarks).
size_t GetStepFieldHighWater();

} // namespace route
