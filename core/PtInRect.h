#pragma once

#include "core/CInt4.h"

#include <cstdint>

// Whether the point lies in the rectangle (left, top, right, bottom): its left and top edges inside, its right and
// bottom edges outside, so an empty rectangle holds no point.
inline bool PtInRect(const CInt4& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}
