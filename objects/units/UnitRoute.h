#pragma once

#include <cstdint>
#include <initializer_list>

// The route word of a walking unit: directions of 3 bits from bit 0 (bits 0 to 2 the route head), the number of
// directions left in bits 59 to 63, flag A (the route reaches its destination) in bit 57 and flag B (a final turn or
// the final approach) in bit 58. Routes the unit makes itself hold up to 18 directions; the world's route search
// answers up to 19, so bits 54 to 56 may hold one too.
namespace unitroute
{

inline constexpr int32_t MaxDirections = 18;
inline constexpr int32_t CountShift = 59;
inline constexpr uint64_t FlagA = 1ull << 57;
inline constexpr uint64_t FlagB = 1ull << 58;
inline constexpr uint64_t DirectionBits = (1ull << 57) - 1;

inline constexpr int32_t Count(uint64_t route)
{
    return static_cast<int32_t>(route >> CountShift);
}

inline constexpr int32_t Head(uint64_t route)
{
    return static_cast<int32_t>(route & 7);
}

inline constexpr uint64_t WithHead(uint64_t route, int32_t direction)
{
    return (route & ~7ull) | (static_cast<uint64_t>(direction) & 7);
}

// The route without its head: the directions move down, the count drops by one, the flags stay.
inline constexpr uint64_t Consume(uint64_t route)
{
    const int32_t count = Count(route);
    if (count == 0)
        return route;
    return ((route & DirectionBits) >> 3) | (route & (FlagA | FlagB)) |
           (static_cast<uint64_t>(count - 1) << CountShift);
}

// Emptying keeps the flag B and the direction bits (the head can still be read): count 0 and flag A clear.
inline constexpr uint64_t Emptied(uint64_t route)
{
    return route & (DirectionBits | FlagB);
}

// A route of the directions, in order.
inline constexpr uint64_t Make(std::initializer_list<int32_t> directions, uint64_t flags = 0)
{
    uint64_t route = flags;
    int32_t count = 0;
    for (int32_t direction : directions)
    {
        if (count == MaxDirections)
            break;
        route |= (static_cast<uint64_t>(direction) & 7) << (3 * count);
        ++count;
    }
    return route | (static_cast<uint64_t>(count) << CountShift);
}

} // namespace unitroute
