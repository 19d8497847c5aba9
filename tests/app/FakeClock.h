#pragma once

#include "app/CGameClock.h"

#include <atomic>
#include <thread>

// A clock that moves only when someone sleeps or waits on it, so timing tests never wait on the wall clock.
class FakeClock : public CGameClock
{
public:
    static constexpr int64_t Rate = 1000000;

    int64_t Now() override { return m_now; }
    int64_t CyclesPerMs() const override { return Rate; }
    void Sleep(int32_t ms) override
    {
        if (ms > 0)
            m_now += ms * Rate;
        std::this_thread::yield();
    }
    bool WaitFor(std::condition_variable&, std::unique_lock<std::mutex>& lock, int32_t ms,
                 const std::function<bool()>& done) override
    {
        if (done())
            return true;
        if (ms > 0)
            m_now += ms * Rate;
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
        return done();
    }
    void Advance(int64_t ms) { m_now += ms * Rate; }

private:
    std::atomic<int64_t> m_now{1000 * Rate};
};
