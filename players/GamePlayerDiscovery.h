#pragma once

#include "core/CInt4.h"

#include <cstdint>

class CW;

// The sides' discovery of the map: one grid of 16-bit side masks over blocks of 4 x 4 cells on both levels (bit n set
// while side n has not discovered the block), shared by the worlds of the game. Block coordinates are cells / 4.

// The sides of the mask discover a block: 0 when it held none of their bits, else the bits go, the block is redrawn
// when they touch the viewed side, the current world's mission hears of the mask, and 1.
int32_t DiscoverBlockForMask(int32_t bx, int32_t by, int32_t level, uint16_t mask);
// Redraws the block's cells on the minimap and the terrain, and lets every live object of its grid bucket refresh
// how it shows.
void RedrawBlock(int32_t bx, int32_t by, int32_t level);
// The blocks of a world's rectangle, inclusive on all four sides and kept inside the grid.
CInt4 WorldBlocks(const CW& world);
// The mask of the side whose view the minimap and the screen draw (0 without one).
uint16_t DiscoveryViewMask();
// The current world's mission hears at its next tick that the discovery of the mask's sides changed.
void ReportChangedDiscovery(uint16_t mask);
