#pragma once

#include "core/CByte3.h"
#include "core/CInt4.h"
#include "core/CShort3.h"

#include <cstdint>

class CMapObject;

// How map objects stand on the terrain, the water and bridge surfaces and the upper level, and how they tilt with
// the ground by their movement kind (the low 3 bits of the movement-kind member):
//   0, 6, 7  pitch follows the ground, roll unchanged
//   1        pitch and roll follow the ground
//   2        stays level
//   3        floats 64 higher, the roll is the unit's own sway roll
//   4        pitch follows the ground, the roll drifts around the ground's roll
//   5        takes the height of its cell, without sampling or tilting
inline constexpr int32_t FloatingLift = 64;
inline constexpr int32_t SurfaceDepth = 32;
inline constexpr int32_t SwayLimit = 16;
inline constexpr int32_t SwayRandomTag = 846;

// The height part of the position's z and, unless height-only, the pitch and roll of the direction for an object
// standing there. Answers the height (with the floating lift for kind 3); 0 where nothing was sampled.
int32_t FollowGround(CMapObject& object, CShort3& position, CByte3& direction, int32_t upper, int32_t heightOnly);

// The larger of the ground and the water surface less 32, written as the whole z (level 0 positions).
int32_t SnapToHigherSurface(CShort3& position);
// The surface height of a cell whatever stands on it: the bridge of a held cell (else the higher of its ground and
// water corners), the water of water cells, the higher surface of shore cells, the ground of the rest.
int32_t GetSurfaceHeightAtCell(int32_t x, int32_t y);
// GetSurfaceHeightAtCell of the cells [x0, x1) of row y, into out[0 .. x1 - x0).
void GetSurfaceHeightsOfRow(int32_t x0, int32_t x1, int32_t y, int32_t* out);

// The pitch or roll byte of a rise over a run: atan2 scaled by 128 / 3.1415, truncated toward zero.
int8_t SlopeAngle(int32_t rise, int32_t run);

// Brings the objects standing in and around a rectangle of cells of a level up to date after the terrain changed
// there: wall, walkway, edge and corner pieces lay their links again (ReapplyPassiveLinks) and the units standing
// there take the height of the ground under them (SettleUnitsInRect). Non-zero when any of them changed.
int32_t RefreshObjectsInRect(const CInt4& rect, int32_t level);
// The same after a water change.
int32_t RefreshObjectsInWater(const CInt4& rect, int32_t mode);
