#pragma once

#include <cstdint>

class CMapObject;

// The cell where an item dropped by the holder lands: its own cell (allowOwnCell), else the first free cell beside
// it in direction order (N, E, S, W, NW, NE, SE, SW) on its level. 0 when there is none.
int32_t FindItemDropCell(const CMapObject& holder, int32_t allowOwnCell, int32_t& x, int32_t& y, int32_t& level);
