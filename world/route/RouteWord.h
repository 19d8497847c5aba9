#pragma once

#include <cstdint>

// The route word every route query answers: up to 19 steps of three bits each (step k in bits 3k .. 3k + 2, a
// direction N, E, S, W, NW, NE, SE, SW), bit 57 when the last step ends on the search's goal, bit 58 when the walk
// changed the unit's region path, and the step count in bits 59-63. 0 is no route; the goal bit alone means the unit
// stands on the passage cell of its next leg.
namespace route
{

constexpr int32_t MaxRouteSteps = 19;
constexpr uint64_t RouteGoal = 1ULL << 57;
constexpr uint64_t RoutePathChanged = 1ULL << 58;
constexpr int32_t RouteCountShift = 59;
constexpr uint64_t RouteStepBits = (1ULL << 57) - 1;
constexpr uint64_t UsePassageNow = RouteGoal;

inline int32_t RouteStepCount(uint64_t word)
{
    return static_cast<int32_t>(word >> RouteCountShift);
}

inline int32_t RouteStep(uint64_t word, int32_t k)
{
    return static_cast<int32_t>((word >> (3 * k)) & 7);
}

// The word with step k set to the direction (the count is left alone).
inline uint64_t WithRouteStep(uint64_t word, int32_t k, int32_t direction)
{
    return (word & ~(7ULL << (3 * k))) | static_cast<uint64_t>(direction & 7) << (3 * k);
}

inline uint64_t WithRouteCount(uint64_t word, int32_t count)
{
    return (word & ~(0x1FULL << RouteCountShift)) | static_cast<uint64_t>(count) << RouteCountShift;
}

} // namespace route
