/*
 * Implements the game clock on the platform's monotonic counter, which changes to the time of day
 * do not move.
 */
#include "app/CSystemClock.h"

#include "platform/Clock.h"

#include <chrono>
#include <thread>

int64_t CSystemClock::Now()
{
    return static_cast<int64_t>(platform::MonotonicNanoseconds());
}

void CSystemClock::Sleep(int32_t ms)
{
    if (ms <= 0)
        std::this_thread::yield();
    else
        platform::SleepMilliseconds(static_cast<uint32_t>(ms));
}

bool CSystemClock::WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, int32_t ms,
                           const std::function<bool()>& done)
{
    // A negative wait counts as 0, so done is still checked, and after a timeout the result is
    // whatever done answers then.
    return condition.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), done);
}

CSystemClock& CSystemClock::Instance()
{
    static CSystemClock clock;
    return clock;
}
