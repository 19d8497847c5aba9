#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

// The disc and ring tables of searches around a bucket or block, built once (BuildCircleTables, or on first use).
namespace circletables
{

inline constexpr int32_t MaxRadius = 31;
inline constexpr int32_t RowOffset = 32;
inline constexpr int32_t RowCount = 2 * RowOffset + 1;

// The columns of the disc of radius r (0..31) on row offset j (-32..32), each stored plus 32: left = 32 - w and
// right = 32 + w with w = trunc(sqrt(r * r - j * j)); an empty row answers (0, -1). Radius 1 is the 3 x 3 square.
void GetCircleSpan(int32_t radius, int32_t row, int32_t& left, int32_t& right);
// The spans of every row of the disc of radius r (0..31, clamped), row offset j at index j + RowOffset, as
// GetCircleSpan answers them: for walks over a whole disc without a call per row.
using CircleRowSpans = int8_t[RowCount][2];
const CircleRowSpans& GetCircleSpans(int32_t radius);
// Every offset within 32 buckets, nearest first: x and y, and in z the distance in whole buckets.
const CShort3Array& GetRingOffsets();
// How many ring offsets a search of radius r (0..31) scans: those within r buckets.
int32_t GetRingCount(int32_t radius);

} // namespace circletables
