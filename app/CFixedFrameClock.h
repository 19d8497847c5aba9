#pragma once

#include "app/CGameClock.h"
#include "core/CCycleCounter.h"

#include <atomic>
#include <cstdint>

// The main loop's clock with the developers' fixed frame time. Off (0) it is the clock it wraps. On, its time stands
// still within a frame and moves by exactly the frame time at each frame's start (NextFrame), so the interface
// clock, the camera's steps and the renderer's timers see the same times on the same frames in every run; while on,
// the program's cycle counter reads it too. Sleeping and waiting still pass on the wrapped clock.
class CFixedFrameClock : public CGameClock
{
public:
    explicit CFixedFrameClock(CGameClock& base);
    ~CFixedFrameClock() override;
    CFixedFrameClock(const CFixedFrameClock&) = delete;
    CFixedFrameClock& operator=(const CFixedFrameClock&) = delete;

    int64_t Now() override;
    int64_t CyclesPerMs() const override { return m_base.CyclesPerMs(); }
    void Sleep(int32_t ms) override { m_base.Sleep(ms); }
    bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, int32_t ms,
                 const std::function<bool()>& done) override
    {
        return m_base.WaitFor(condition, lock, ms, done);
    }

    // Milliseconds per frame, 0 for the wrapped clock's time; switching on starts from the wrapped clock's time now.
    // Main thread.
    void SetFrameTime(int32_t ms);
    int32_t GetFrameTime() const { return m_frameMs; }
    // A frame begins: the time moves by the frame time (nothing while off). Main thread.
    void NextFrame();

private:
    // The cycle counter over this clock's time, in nanoseconds.
    class Counter final : public CCycleCounter
    {
    public:
        explicit Counter(CFixedFrameClock& clock) : m_clock(clock) {}
        uint64_t ReadCycles() override;
        bool QueryReferenceFrequency(int64_t& frequency) override;
        int64_t ReadReference() override;
        uint32_t KnownRateKHz() override { return 1000000; }

    private:
        CFixedFrameClock& m_clock;
    };

    int64_t Nanoseconds();

    CGameClock& m_base;
    Counter m_counter{*this};
    CCycleCounter* m_previousCounter = nullptr;
    std::atomic<int32_t> m_frameMs{0};
    std::atomic<int64_t> m_time{0};
};
