#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// The time source of the main loop and the game-logic thread. Times count in cycles; CyclesPerMs converts them.
// Tests put a fake clock in its place, so no test waits on the wall clock.
class CGameClock
{
public:
    virtual ~CGameClock() = default;

    virtual int64_t Now() = 0;
    virtual int64_t CyclesPerMs() const = 0;
    // Sleeps ms milliseconds; 0 gives the processor to other threads.
    virtual void Sleep(int32_t ms) = 0;
    // Waits on the condition (its lock held) until done() holds or ms milliseconds pass; answers done().
    virtual bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, int32_t ms,
                         const std::function<bool()>& done) = 0;
};
