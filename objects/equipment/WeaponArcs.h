#pragma once

#include <cstdint>

// Geometry of shots: distances and elevations on the 256-step direction circle, and the apex of a bent shot.

// The octagonal distance in space: the largest of |dx|, |dy|, |dz| plus half the middle one plus a quarter of the
// smallest.
int32_t SpaceDistance(int32_t dx, int32_t dy, int32_t dz);
// The elevation of a vector: the direction of dz over the octagonal distance in the plane, -64 (straight down)
// to 64 (straight up).
int32_t ElevationOf(int32_t dx, int32_t dy, int32_t dz);
// How far a shot bent at elevation arc rises above the middle of a straight line of elevation line over the
// horizontal distance: trunc(horizontal * (1 - cos(arc - line)) / sin(arc - line) / 2); 0 when arc equals line.
// False when no such arc exists: half a turn between the two (the sine is 0) or a rise beyond any height.
bool ArcApexRise(int32_t horizontal, int32_t arc, int32_t line, int32_t& rise);
