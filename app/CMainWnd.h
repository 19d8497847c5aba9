#pragma once

#include "app/CFixedFrameClock.h"
#include "app/CFrameGate.h"
#include "app/ShellServices.h"
#include "platform/media/Event.h"
#include "platform/media/SdlClipboard.h"
#include "platform/media/SdlInput.h"
#include "platform/media/Window.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class CGameClock;

// The program's one window and the engine of time: the main loop on the main thread and, while a game runs, the
// game-logic thread that executes ticks at the game rate. The two take turns through the frame gate. One instance
// exists at a time (Current); times count in cycles of its clock.
class CMainWnd
{
public:
    static constexpr uint32_t DefaultFrameRate = 160;
    static constexpr uint32_t DefaultCatchUpDivisor = 5;
    static constexpr uint32_t DefaultGameRate = 30;

    explicit CMainWnd(CGameClock& clock);
    ~CMainWnd();
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    static CMainWnd* Current();

    // The window: made hidden at 5, 5 with a client area of the given size.
    bool Create(int32_t width, int32_t height);
    void Show();
    int32_t ShowFramed();
    void MoveTo(int32_t x, int32_t y);
    platform::Window& GetWindow() { return m_window; }

    // Runs frames until the program quits, then stops the game thread.
    void MainLoop();
    // One frame of the main loop; false when the loop ends (the game thread has then been stopped).
    bool RunFrame();
    // Hands every waiting window event to HandleEvent; false when a quit message was taken.
    bool DispatchPendingMessages();
    void HandleEvent(const platform::Event& event);
    // True while the window is minimised or hidden (its last event said so).
    bool IsMinimised() const { return m_minimised; }
    // Asks the main loop to end after its current step; from another thread it is lost, as the quit code still
    // ends both loops.
    void PostQuit();

    // Starts (1) or stops (0) the game thread; 1 when it acted.
    int32_t RunGameThread(int32_t run);
    // Pauses (1) or resumes (0) the game thread; 1 when it acted.
    int32_t PauseGameThread(int32_t pause);
    bool IsGameThreadRunning() const { return !m_gate.IsStopSignalled(); }
    bool IsRunSignalled() const { return m_gate.IsRunSignalled(); }

    void SetGameRate(uint32_t rate);
    uint32_t GetGameRate() const { return m_gameRate; }
    void RequestTickResync();
    void SetFrameRates(uint32_t framesPerSecond, uint32_t catchUpDivisor);
    uint32_t GetFrameRate() const { return m_frameRate; }
    uint32_t GetCatchUpDivisor() const { return m_catchUpDivisor; }
    void SetCaptureMode(int32_t on);
    // Changes the tick length by a signed per-mille amount, kept within limit per mille of the game rate's
    // nominal length; answers the new length.
    int64_t AdjustTickLength(int32_t changePerMille, int32_t limitPerMille);

    int64_t GetTickLength() const { return m_tickLength; }
    // Whole tick lengths by which the game thread is behind its next scheduled tick (0 when it is not).
    uint32_t GetTicksLate() const;
    int64_t GetFramePeriod() const { return m_framePeriod; }
    int64_t GetCatchUpWindow() const { return m_catchUpWindow; }
    uint32_t GetThreadTickCount() const { return m_threadTicks; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    int32_t GetInterfaceClock() const { return m_interfaceClock; }
    // The game thread's tick count and the clock's time when the last frame began (what that frame showed).
    uint32_t GetFrameTicks() const { return m_frameTicks; }
    int64_t GetFrameStartTime() const { return m_frameStartTime; }

    void IgnoreInput();
    void AcceptInput();

    // The last mouse point over the main window in pixels (the window's last mouse motion, or a point the console
    // put there); false until there is one.
    bool GetMousePoint(int32_t& x, int32_t& y) const;
    void SetMousePoint(int32_t x, int32_t y);

    // The keyboard and mouse this window's events feed; the input module reads it.
    platform::SdlInput& GetInput() { return m_input; }

    CFrameGate& GetGate() { return m_gate; }
    CGameClock& GetClock() { return m_clock; }

private:
    void GameThread(uint32_t generation);
    void RunTick();
    bool EndLoop();
    // Waits up to ms milliseconds for a window event and handles it; true when one came (without a window: sleeps).
    bool WaitForEvent(int32_t ms);
    void OnActivate(bool active);
    void WriteGameRateLine();
    void UpdateTurnLength();
    bool IsGameThread() const;
    // The developers' repeatable-time switches, read at each frame's start.
    void ApplyTimeSwitches();
    uint32_t LockedTicks() const;
    // Frame lock: whether the main loop or the game thread should wait on for the other.
    bool AwaitsLockedTicks() const;
    bool AwaitsLockedFrame(uint32_t generation) const;

    CFixedFrameClock m_frameClock;
    CGameClock& m_clock;
    CShellServices m_services;
    CFrameGate m_gate;
    platform::Window m_window;
    platform::SdlInput m_input;
    platform::SdlClipboard m_clipboard;
    std::thread::id m_mainThread;
    std::mutex m_threadMutex;
    std::thread m_gameThread;
    std::atomic<std::thread::id> m_gameThreadId;

    std::atomic<uint32_t> m_frameRate{DefaultFrameRate};
    std::atomic<uint32_t> m_catchUpDivisor{DefaultCatchUpDivisor};
    std::atomic<uint32_t> m_gameRate{DefaultGameRate};
    std::atomic<int64_t> m_framePeriod{0};
    std::atomic<int64_t> m_catchUpWindow{0};
    std::atomic<int64_t> m_tickLength{0};
    std::atomic<int64_t> m_nextTickTime{0};
    std::atomic<int64_t> m_frameStartTime{0};
    std::atomic<int32_t> m_resync{0};
    std::atomic<uint32_t> m_threadTicks{0};
    std::atomic<uint32_t> m_frameCount{0};
    std::atomic<uint32_t> m_frameTicks{0};
    // Frame lock: the frame whose ticks the game thread has run.
    std::atomic<uint32_t> m_ticksReadyFor{0};
    std::atomic<int32_t> m_pausedByDeactivation{0};
    std::atomic<bool> m_quitPosted{false};
    std::atomic<bool> m_minimised{false};
    int32_t m_interfaceClock = 0;
    // x in the high half, y in the low half; -1 without a point.
    std::atomic<int64_t> m_mousePoint{-1};
    int64_t m_lastClockTime = 0;
};

// Hands the waiting window events to the main window; a quit message taken here is lost.
void DispatchPendingMessages();
// 1 when the quit code is set.
int32_t IsQuitRequested();
// Sets the quit code; with the exit-at-once switch the process ends at once with the exit code.
void RequestQuitNow();
