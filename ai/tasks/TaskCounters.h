#pragma once

#include <cstdint>

// The rotation and rhythm counters of the think tasks count up by one and stay at the largest int32 once there: a
// damaged save may hold any value, and a counter that turned negative would make its remainders negative too.
inline void CountUp(int32_t& counter)
{
    if (counter < INT32_MAX)
        ++counter;
}
