/*
 * Reads the monotonic clock, offers a cheaper profiling clock built on the time-stamp counter, and
 * sleeps for a full interval despite signals.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace platform
{

uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

namespace
{

// The time-stamp counter's origin and its rate as nanoseconds per count in 32.32 fixed point; a rate of 0 when the
// counter cannot serve.
struct SCounterScale
{
    uint64_t counterOrigin = 0;
    uint64_t nanosecondOrigin = 0;
    uint64_t nanosecondsPerCount = 0;
};

#if defined(__x86_64__)
constexpr uint32_t PowerLeaf = 0x80000007;
constexpr uint32_t InvariantCounterBit = 1u << 8;
constexpr uint64_t CalibrationNanoseconds = 1000000;

SCounterScale MeasureCounter()
{
    SCounterScale scale;
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (static_cast<uint32_t>(__get_cpuid_max(0x80000000, nullptr)) < PowerLeaf || __get_cpuid(PowerLeaf, &a, &b, &c, &d) == 0 ||
        (d & InvariantCounterBit) == 0)
        return scale;
    const uint64_t ns0 = MonotonicNanoseconds();
    const uint64_t count0 = __rdtsc();
    uint64_t ns1 = ns0;
    uint64_t count1 = count0;
    // Every pass reads clock, then counter, in the same order as the starting pair, so the delay
    // between the two reads largely cancels out.
    while (ns1 - ns0 < CalibrationNanoseconds)
    {
        ns1 = MonotonicNanoseconds();
        count1 = __rdtsc();
    }
    // A counter that did not advance would give a zero or wrapped divisor. The rate stays 0, which
    // sends ProfileNanoseconds to the monotonic clock.
    if (count1 <= count0)
        return scale;
    scale.counterOrigin = count0;
    scale.nanosecondOrigin = ns0;
    // For example, 1000000 ns over 4000000 counts is 0.25 ns per count, stored as 0.25 * 2^32 =
    // 1073741824.
    scale.nanosecondsPerCount =
        static_cast<uint64_t>((static_cast<unsigned __int128>(ns1 - ns0) << 32) / (count1 - count0));
    return scale;
}
#endif

} // namespace

uint64_t ProfileNanoseconds()
{
#if defined(__x86_64__)
    // Measured once, by the first caller; later calls only read the result.
    static const SCounterScale scale = MeasureCounter();
    if (scale.nanosecondsPerCount != 0)
    {
        const uint64_t counts = __rdtsc() - scale.counterOrigin;
        // At 0.25 ns per count, 8000 counts give 2000 ns. The product needs 128 bits: at that rate
        // it passes 64 bits after 2^34 counts, about 4 seconds.
        return scale.nanosecondOrigin +
               static_cast<uint64_t>((static_cast<unsigned __int128>(counts) * scale.nanosecondsPerCount) >> 32);
    }
#endif
    return MonotonicNanoseconds();
}

void SleepNanoseconds(uint64_t nanoseconds)
{
    timespec left{static_cast<time_t>(nanoseconds / 1000000000u), static_cast<long>(nanoseconds % 1000000000u)};
    // When a signal interrupts the sleep, nanosleep stores the remaining time in left, so the next
    // pass sleeps only for that.
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

void SleepMilliseconds(uint32_t milliseconds)
{
    SleepNanoseconds(static_cast<uint64_t>(milliseconds) * 1000000u);
}

} // namespace platform
