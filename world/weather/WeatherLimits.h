#pragma once

#include <cstdint>

// Bounds of the weather's values: requests are cut to them and loaded records beyond them are refused, so that the
// arithmetic of the tick cannot overflow.
namespace weatherlimits
{

// Longest phase of an effect, in ticks.
inline constexpr int32_t MaxPhaseTicks = 1 << 28;
// Farthest centre or drift from the origin.
inline constexpr int32_t MaxOffset = 1 << 20;
// The wind's jitter on each axis.
inline constexpr int32_t MaxJitter = 4;

} // namespace weatherlimits
