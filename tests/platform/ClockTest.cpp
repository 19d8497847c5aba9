#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

// The profiling clock is the monotonic clock read more cheaply: it never goes back, and a reading lies between the
// monotonic readings taken around it (give or take the error of its measured rate).
TEST(Clock, TheProfilingClockNeverGoesBackAndKeepsToTheMonotonicClock)
{
    constexpr uint64_t Slack = 1000000;
    uint64_t last = platform::ProfileNanoseconds();
    for (int32_t i = 0; i < 100000; ++i)
    {
        const uint64_t now = platform::ProfileNanoseconds();
        ASSERT_GE(now, last) << "reading " << i;
        last = now;
    }
    for (int32_t i = 0; i < 100; ++i)
    {
        const uint64_t before = platform::MonotonicNanoseconds();
        const uint64_t profile = platform::ProfileNanoseconds();
        const uint64_t after = platform::MonotonicNanoseconds();
        EXPECT_GE(profile + Slack, before);
        EXPECT_LE(profile, after + Slack);
    }
}
