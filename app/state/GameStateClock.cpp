/*
 * Keeps one process-wide millisecond count that follows the game tick. Milliseconds and Step both
 * go through StepTo, which moves the count once per tick number. FeedRealTime only leaves a
 * reading that the next step consumes, so it has to come before the step of its tick.
 */
#include "app/state/GameStateClock.h"

#include "app/state/GameFlowValues.h"

#include <algorithm>

namespace gamestateclock
{
namespace
{

constexpr uint32_t DefaultRate = 20;

struct SClock
{
    bool started = false;
    uint32_t tick = 0;
    int64_t ms = 0;
    // Game time's remainder of 1000 / rate, so ticks add up to tick x 1000 / rate exactly.
    int64_t remainder = 0;
    bool fed = false;
    int64_t fedMs = 0;
    bool haveReal = false;
    int64_t lastRealMs = 0;
};

SClock g_clock;

uint32_t Rate()
{
    const uint32_t rate = g_nGameRate.load();
    return rate != 0 ? rate : DefaultRate;
}

void StepTo(uint32_t tick)
{
    SClock& c = g_clock;
    if (c.started && tick == c.tick)
        return;
    const int64_t rate = Rate();
    if (!c.started || tick != c.tick + 1)
    {
        // A new game or a loaded one: the tick's game time.
        c.ms = int64_t{tick} * 1000 / rate;
        c.remainder = int64_t{tick} * 1000 % rate;
        c.haveReal = false;
    }
    else if (c.fed && c.haveReal)
        c.ms += std::clamp<int64_t>(c.fedMs - c.lastRealMs, 0, LongestRealStepMs);
    else
    {
        // At rate 30, three ticks from remainder 0 add 33, 33 and 34 ms: the carried remainder
        // goes 10, 20, 0.
        c.remainder += 1000;
        c.ms += c.remainder / rate;
        c.remainder %= rate;
    }
    // A tick without a reading drops the baseline, so the next reading only sets a new one and
    // that tick still counts game time.
    if (c.fed)
    {
        c.lastRealMs = c.fedMs;
        c.haveReal = true;
    }
    else
        c.haveReal = false;
    c.fed = false;
    c.started = true;
    c.tick = tick;
}

} // namespace

int64_t Milliseconds()
{
    StepTo(g_nGameTick.load());
    return g_clock.ms;
}

void FeedRealTime(int64_t milliseconds)
{
    g_clock.fed = true;
    g_clock.fedMs = milliseconds;
}

void Step()
{
    StepTo(g_nGameTick.load());
}

void Reset()
{
    g_clock = SClock{};
}

} // namespace gamestateclock
