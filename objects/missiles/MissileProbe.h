#pragma once

#include "core/CRefPtr.h"
#include "core/CShort3.h"

#include <cstdint>

class CMapObject;

// What a flying missile meets where it enters a cell, read from the cell layers and the object grid (nothing is
// changed but dead entries leaving their bucket).
namespace missileprobe
{

// Answers of the probe.
enum : int32_t
{
    ProbeFree = 0,
    ProbeNearGround = 1,
    ProbeNearObstacle = 2,
    ProbeStruck = 3,
    ProbeOutside = 4,
};
// A missile is near the ground below this height above the floor.
inline constexpr int32_t NearGroundHeight = 96;

// The floor height of a cell at a level (13 bits): the level's height layer, raised to the terrain for the cell types
// of open ground; lift is added on some cells (missiles pass 0).
int32_t FloorHeight(int32_t x, int32_t y, int32_t level, int32_t lift);
// The cell type of a cell at a level: the cell word's low bits on level 0; below, 0 where the level is dug, else 15.
int32_t CellTypeAt(int32_t x, int32_t y, int32_t level);
// Whether a cell lies inside a world's rectangle.
bool IsInsideSomeWorld(int32_t x, int32_t y);
// The probe of a point: 4 outside the worlds, 3 struck (below the floor: the object standing in the cell or none for
// the ground; above: a flyer in flight whose height span holds the point), else with the obstacle test 2 near an
// obstacle, 1 near the ground, 0 free. struck holds the object of answer 3 (empty otherwise).
// sunk: the point was clamped up to height 0 from below, so it counts as below any floor.
int32_t ProbeMissileCell(const CShort3& position, CMapObject* excluded, int32_t obstacleTest, int32_t lift,
                         CRefPtr<CMapObject>& struck, bool sunk = false);

} // namespace missileprobe
