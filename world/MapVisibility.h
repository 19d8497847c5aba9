#pragma once

#include <cstdint>

class CW;

// What each player has discovered of the map: per level one 16-bit player mask for each block of 4 x 4 cells, bit n
// set while player n has not yet discovered the block.

// Discovers (or covers) a disc of the map for the players of the mask: every block with a cell of the world within
// radius cells of (x, y) loses (or gains) their bits. Levels outside 0..1 are ignored. The current world's mission
// script hears of the players whose bits a discovery cleared.
void ShowMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t flags);
void HideMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius);
// Every block of the world's rectangle, leaving a border of two blocks, is discovered by the players of the mask.
void ShowWholeWorld(CW* world, uint16_t playerMask, int32_t level);
// The mask of the players who have not discovered a cell's block (every player outside the map).
uint16_t GetHiddenMask(int32_t x, int32_t y, int32_t level);
