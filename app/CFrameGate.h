#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CGameClock;

// The frame semaphore with the stop and run events: the main loop holds the frame around its frame work and the
// game-logic thread around a burst of ticks, so the interface and the game tick never run at the same time.
// "Stop" is signalled while no game thread runs, "run" while the game is not paused. Each game thread runs under a
// generation number; starting a new one ends an old one that has not ended yet.
class CFrameGate
{
public:
    // Holds the frame until it is destroyed or released; every path out of a frame or burst gives it back.
    class Hold
    {
    public:
        Hold() = default;
        explicit Hold(CFrameGate* gate) : m_gate(gate) {}
        Hold(Hold&& other) noexcept : m_gate(other.m_gate) { other.m_gate = nullptr; }
        Hold& operator=(Hold&& other) noexcept;
        ~Hold() { Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        bool Owns() const { return m_gate != nullptr; }
        void Release();

    private:
        CFrameGate* m_gate = nullptr;
    };

    // Waits without time-out for the frame (main loop).
    Hold TakeFrame();
    // Whether the main loop is waiting for the frame.
    bool IsFrameWanted() const;
    // Waits for the frame or for the stop of that generation; an empty hold when stopped (game thread). While the
    // main loop waits for the frame it goes first: a game thread that cannot keep up with its ticks ends each burst
    // after its catch-up window so that a frame is drawn, and must not take the frame straight back.
    Hold TakeFrameUnlessStopped(uint32_t generation);

    // Stop reset for a new game thread: answers its generation.
    uint32_t BeginThread();
    void SignalStop();
    bool IsStopSignalled() const;
    bool IsStoppedFor(uint32_t generation) const;

    // Run signalled (true) or reset (false); answers the previous state.
    bool SetRun(bool run);
    bool IsRunSignalled() const;

    // Waits for run or stop: true to go on running, false when that generation is stopped.
    bool WaitRunOrStop(uint32_t generation);
    // Waits up to ms milliseconds of the clock for the stop; true when that generation is stopped.
    bool WaitStop(CGameClock& clock, int32_t ms, uint32_t generation);

private:
    void Release();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_frameTaken = false;
    int32_t m_mainWaiting = 0;
    bool m_stop = true;
    bool m_run = true;
    uint32_t m_generation = 0;
};
