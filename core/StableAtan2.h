#pragma once

// atan2 computed from additions, multiplications, divisions and comparisons of doubles only, each rounded exactly as
// IEEE 754 says. Every machine gets the same bits from it, whatever its C library, so game logic whose results enter
// the network checksum uses it instead of std::atan2. Within a few units in the last place of the exact value.
double StableAtan2(double y, double x);

// The same steps with a shorter series: within CoarseStableAtan2Error of StableAtan2, about twice as fast. For callers
// that need only a rounded or truncated angle and take StableAtan2 where the coarse value is too close to a step.
inline constexpr double CoarseStableAtan2Error = 1e-9;
double CoarseStableAtan2(double y, double x);
