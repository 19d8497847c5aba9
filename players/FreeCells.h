#pragma once

#include "core/CInt4.h"

#include <cstdint>

// The free cell nearest to a point in the rings around a rectangle (right and bottom exclusive): rings 1 to 7, the
// search ending once the best cell lies more than one ring behind. A free cell lies inside bounds, nothing stands
// on it on the level and units may stand there (level 0: land not barred to ground units; above: the level exists).
// 1 with the cell and level when one was found.
int32_t FindFreeCellNear(const CInt4& rect, const CInt4& bounds, int32_t px, int32_t py, int32_t level, int32_t& outX,
                         int32_t& outY, int32_t& outLevel);
