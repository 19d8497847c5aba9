#pragma once

#include <cstdint>

// The players' exploration of the map (fog of war), per level and block of 4 x 4 cells: the discovery grid of the
// cell layers holds, per block, the players that have not explored it yet.

// The players of the mask have explored a block of a level (DiscoverBlockForMask). Blocks and levels outside the grid
// are ignored.
void ExploreBucket(int32_t bx, int32_t by, int32_t level, uint16_t playerMask);

// The bit of the side played on this computer (its controller's game player), 0 without one.
uint16_t GetLocalPlayerMask();
