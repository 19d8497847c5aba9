#pragma once

#include <cstdint>

namespace platform
{

// Nanoseconds of a clock that never goes back; its zero is arbitrary.
uint64_t MonotonicNanoseconds();
void SleepNanoseconds(uint64_t nanoseconds);
void SleepMilliseconds(uint32_t milliseconds);

} // namespace platform
