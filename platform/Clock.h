#pragma once

#include <cstdint>

namespace platform
{

// Nanoseconds of a clock that never goes back; its zero is arbitrary.
uint64_t MonotonicNanoseconds();
// The same clock for profiling, cheaper to read: where the processor's time-stamp counter runs at one constant rate
// on every core, that counter scaled to nanoseconds (its rate measured against MonotonicNanoseconds at the first
// read, for about a millisecond), else MonotonicNanoseconds itself.
uint64_t ProfileNanoseconds();
void SleepNanoseconds(uint64_t nanoseconds);
void SleepMilliseconds(uint32_t milliseconds);

} // namespace platform
