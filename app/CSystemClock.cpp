#include "app/CSystemClock.h"

#include <chrono>
#include <thread>

int64_t CSystemClock::Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CSystemClock::Sleep(int32_t ms)
{
    if (ms <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool CSystemClock::WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, int32_t ms,
                           const std::function<bool()>& done)
{
    return condition.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), done);
}

CSystemClock& CSystemClock::Instance()
{
    static CSystemClock clock;
    return clock;
}
