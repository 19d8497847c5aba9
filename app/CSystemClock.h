/*
 * Gives the game clock a real-time source through one shared instance.
 */
#pragma once

#include "app/CGameClock.h"

// The monotonic clock of the system, in nanoseconds.
class CSystemClock : public CGameClock
{
public:
    int64_t Now() override;
    // Nanoseconds in a millisecond; it must keep matching the unit Now answers in.
    int64_t CyclesPerMs() const override { return 1000000; }
    void Sleep(int32_t ms) override;
    bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, int32_t ms,
                 const std::function<bool()>& done) override;

    static CSystemClock& Instance();
};
