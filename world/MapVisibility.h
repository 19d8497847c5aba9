#pragma once

#include <cstdint>

class CW;

// What each player has seen of the map: per level one 16-bit player mask for each block of 4 x 4 cells.

// Shows (or hides) a disc of the map to the players of the mask: every block with a cell of the world within radius
// cells of (x, y) gains (or loses) their bits. Levels outside 0..1 are ignored.
void ShowMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t flags);
void HideMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius);
// Every block of the world's rectangle, with a margin of two cells, becomes seen by the players of the mask.
void ShowWholeWorld(CW* world, uint16_t playerMask, int32_t level);
// The mask of the players who have seen a cell's block (0 outside the map).
uint16_t GetSeenMask(int32_t x, int32_t y, int32_t level);
