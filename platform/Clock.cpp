#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace platform
{

uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void SleepNanoseconds(uint64_t nanoseconds)
{
    timespec left{static_cast<time_t>(nanoseconds / 1000000000u), static_cast<long>(nanoseconds % 1000000000u)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

void SleepMilliseconds(uint32_t milliseconds)
{
    SleepNanoseconds(static_cast<uint64_t>(milliseconds) * 1000000u);
}

} // namespace platform
