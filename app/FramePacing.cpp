/*
 * Splits the wait after a frame into a fixed sleep and an extra wait that events can end; times
 * already passed count as 0.
 */
#include "app/FramePacing.h"

#include <algorithm>
#include <limits>

namespace
{

// Whole milliseconds from now to the time, 0 when it has passed.
int32_t MillisecondsUntil(int64_t time, int64_t now, int64_t cyclesPerMs)
{
    const int64_t ms = (time - now) / std::max<int64_t>(cyclesPerMs, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

SFrameWait DecideFrameWait(const SFramePacing& pacing)
{
    SFrameWait wait;
    wait.sleepMs = MillisecondsUntil(pacing.frameStart + pacing.framePeriod, pacing.now, pacing.cyclesPerMs);
    int32_t idleMs = 0;
    if (pacing.minimised && !pacing.capture)
        idleMs = MinimisedFramePeriodMs;
    if (pacing.paused)
        idleMs = std::max(idleMs, PausedFramePeriodMs);
    if (idleMs > 0)
    {
        const int32_t untilIdleEnd =
            MillisecondsUntil(pacing.frameStart + idleMs * pacing.cyclesPerMs, pacing.now, pacing.cyclesPerMs);
        // Only the excess over the sleep: paused, 5 ms into a 16 ms frame, sleepMs is 11, the idle
        // end is 28 ms away, and eventWaitMs becomes 17.
        wait.eventWaitMs = std::max(untilIdleEnd - wait.sleepMs, 0);
    }
    return wait;
}
