#pragma once

#include <cstdint>

class CW;

// What each player has discovered of the map: per level one 16-bit player mask for each block of 4 x 4 cells, bit n
// set while player n has not yet discovered the block.

// Reveals an area (see players/MapAreas.h) to the sides of the mask: its blocks lose their bits, the outer two blocks
// of the world excepted. When the side the map is viewed by is among them, the blocks that changed are redrawn and the
// current world's mission hears of the sides whose bits went; a reveal for other sides changes the bits alone. Flags
// (bit 0 passive objects, bit 1 buildings, bit 2 moving units) also let the sides see those objects there. Levels
// outside 0..1 and negative radii do nothing.
void ShowMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t flags);
// Covers an area again for the sides of the mask, up to the world's edge; the minimap is redrawn over it when the
// viewed side is among them.
void HideMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius);
// Every block of the world's rectangle, leaving a border of two blocks, is discovered by the players of the mask.
void ShowWholeWorld(CW* world, uint16_t playerMask, int32_t level);
// The mask of the players who have not discovered a cell's block (every player outside the map).
uint16_t GetHiddenMask(int32_t x, int32_t y, int32_t level);
