#pragma once

#include "core/CShort3.h"

#include <cstdint>

// The height of positions over the static height layers. A height belongs to the top-left corner of its cell; a
// position between corners takes the bilinear value of the four around it (the right and bottom corners of the last
// row and column are those of the last cell, so nothing is read outside the layers).

// The bilinear value of four corners with 8-bit fractions, in unsigned 32-bit arithmetic.
uint32_t BilinearHeight(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy);

// The ground under a position: on level 0 the height layer, on any other level 2048. The height goes into z below
// the level bits (a height above 8191 is ORed in as it is) and is the answer.
int32_t SnapToGround(CShort3& position);
// The ground height of a cell (its top-left corner) on a level: the height layer on level 0, 2048 on the others.
int32_t GetGroundHeight(int32_t x, int32_t y, int32_t level);
// The water surface under a level-0 position (the low 13 bits of the water layer), stored as the whole z.
int32_t SnapWaterHeight(CShort3& position);
// What a walking or floating thing stands on: the ground, on a bridge cell the bridge, else the water above the
// ground where the cell's own water corner is higher.
void SnapToSurface(CShort3& position);
