#pragma once

#include "core/CInt4.h"

#include <cstdint>

// What the objects on the map make of a terrain change, and the height they stand at in a cell.

// Brings the objects standing in and around a rectangle of cells up to date after the terrain changed there; non-zero
// when any of them changed. No object follows the ground yet, so nothing changes.
int32_t RefreshObjectsInRect(const CInt4& rect, int32_t mode);
// The same after a water change.
int32_t RefreshObjectsInWater(const CInt4& rect, int32_t mode);

// The height at the centre of a cell: for a cell held by a cell object the larger of its water and corner height
// (the object's own surface once cell objects report one), for water cells the water surface, for a shore cell the
// ground or the water at its corner, whichever is higher, otherwise the ground.
int32_t GetCellHeight(int32_t x, int32_t y);
