#include "app/CMainWnd.h"

#include "app/CGameClock.h"
#include "app/CLoadingScreen.h"
#include "app/DemoParticles.h"
#include "app/DeterminismCommands.h"
#include "app/FramePacing.h"
#include "app/InputScriptRunner.h"
#include "app/ShellGameView.h"
#include "app/ShellState.h"
#include "app/ShellTimers.h"
#include "app/WizardCommands.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameStateClock.h"
#include "app/state/ProgramExit.h"
#include "core/CConsole.h"
#include "core/CTimerTable.h"
#include "core/Format.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Translation.h"
#include "core/Utf8Text.h"
#include "graphics/CDebugScreen.h"
#include "graphics/FrameRenderer.h"
#include "graphics/camera/CProjection.h"
#include "lobby/LobbyClient.h"
#include "platform/Termination.h"
#include "platform/media/Events.h"
#include "players/CLocalPlayer.h"
#include "sound/Sound.h"
#include "core/INTERFACE3/CIfImeContext.h"
#include "ui/CGameInterface.h"
#include "ui/FrontEnd.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{

std::atomic<CMainWnd*> g_current{nullptr};

constexpr int32_t InitialFramePeriodMs = 50;
constexpr int32_t InitialCatchUpWindowMs = 200;
constexpr int32_t InitialTickLengthMs = 33;
constexpr int32_t InterfaceClockStepMs = 50;
constexpr uint32_t LobbyStepInterval = 100;

int32_t ToMilliseconds(int64_t cycles, int64_t cyclesPerMs)
{
    int64_t ms = cycles / cyclesPerMs;
    return static_cast<int32_t>(
        std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The console scheduler's tick.
void RunScheduledConsoleLines()
{
    if (CConsole* console = CConsole::GetInstance())
        console->RunScheduled(-1);
}

[[noreturn]] void EndProcessNow()
{
    std::exit(GetProgramExitCode());
}

} // namespace

CMainWnd::CMainWnd(CGameClock& clock)
    : m_frameClock(clock), m_clock(m_frameClock), m_mainThread(std::this_thread::get_id())
{
    const int64_t cyclesPerMs = m_clock.CyclesPerMs();
    m_framePeriod = cyclesPerMs * InitialFramePeriodMs;
    m_catchUpWindow = cyclesPerMs * InitialCatchUpWindowMs;
    m_tickLength = cyclesPerMs * InitialTickLengthMs;
    g_current = this;
    CLoadingScreen::SetFrameThread(m_mainThread);
    SetInputBackend(&m_input);
    platform::SetClipboard(&m_clipboard);
    SImeTextInputHooks ime;
    ime.start = &platform::SdlInput::StartTextInput;
    ime.stop = &platform::SdlInput::StopTextInput;
    ime.setRect = &platform::SdlInput::SetTextInputRect;
    SetImeTextInputHooks(ime);
}

CMainWnd::~CMainWnd()
{
    CLoadingScreen::SetFrameThread(std::thread::id());
    if (GetInputBackend() == &m_input)
        SetInputBackend(nullptr);
    if (&platform::GetClipboard() == &m_clipboard)
        platform::SetClipboard(nullptr);
    SetImeTextInputHooks({});
    RunGameThread(0);
    {
        std::lock_guard lock(m_threadMutex);
        if (m_gameThread.joinable())
            m_gameThread.join();
    }
    CMainWnd* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CMainWnd* CMainWnd::Current()
{
    return g_current;
}

bool CMainWnd::Create(int32_t width, int32_t height)
{
    constexpr int32_t WindowLeft = 5;
    constexpr int32_t WindowTop = 5;
    const std::string title = Utf16ToUtf8(Translate("translateMainWndTitle"));
    if (!m_window.Create(title, WindowLeft, WindowTop, width, height, true))
        return false;
    // The window system starts with text input on; it stays off until an edit field takes the focus, so that no
    // input method takes the game's keys.
    if (CIfImeContext::GetActive() == nullptr)
        platform::SdlInput::StopTextInput();
    HookMainWindow(&m_window);
    CDPNetBase::GetPeerChecksum("PARAMETERS\\Tarnhelve.par");
    return true;
}

void CMainWnd::Show()
{
    m_window.Show();
    m_window.Raise();
}

int32_t CMainWnd::ShowFramed()
{
    constexpr int32_t Left = 5;
    constexpr int32_t Top = 5;
    m_window.SetFramed(true);
    m_window.Show();
    m_window.MoveTo(Left, Top);
    m_window.Show();
    return 1;
}

void CMainWnd::MoveTo(int32_t x, int32_t y)
{
    m_window.MoveTo(x, y);
}

void CMainWnd::MainLoop()
{
    while (RunFrame())
    {
    }
}

bool CMainWnd::RunFrame()
{
    StepInputScript();
    if (!DispatchPendingMessages())
        return EndLoop();

    ApplyTimeSwitches();
    const uint32_t lockedTicks = LockedTicks();
    // Frame lock: the frame is drawn once the game thread has run its ticks for it.
    while (lockedTicks != 0 && AwaitsLockedTicks())
        m_clock.Sleep(0);

    const int64_t cyclesPerMs = m_clock.CyclesPerMs();
    int64_t frameStart = 0;
    uint32_t rememberedTicks = 0;
    {
        CFrameGate::Hold frame = m_gate.TakeFrame();
        frameStart = m_clock.Now();
        m_frameStartTime = frameStart;
        m_frameTicks = m_threadTicks.load();
        ++m_frameCount;
        ++g_nFrameCounter;

        ShellTimers& timers = GetShellTimers();
        const int32_t state = CGame::GetState();
        if (state != CGame::StateNetwork)
        {
            CTimerScope timer(timers.netBaseInterfaceStep);
            CDPNetBase::Step();
        }
        if (CGameInterface* gameInterface = CGameInterface::Current())
        {
            CTimerScope timer(timers.gameInterface);
            gameInterface->Step(0);
        }
        {
            CTimerScope timer(timers.projection);
            CProjection::Step();
        }

        if (!DispatchPendingMessages())
        {
            frame.Release();
            return EndLoop();
        }

        if (platform::IsKeyDown(platform::Key::Control) && platform::IsKeyDown(platform::Key::Tab))
            SetSystemCursorMode(1);
        else if (platform::IsKeyDown(platform::Key::Shift) && platform::IsKeyDown(platform::Key::Tab))
            SetSystemCursorMode(0);
        platform::ShowSystemCursor(IsSystemCursorMode() != 0);

        const bool inGame = state == CGame::StateCampaign || state == CGame::StateSingle;
        if (!(inGame && CGame::AwaitsFirstWorldTick() && IsGamePaused() == 0))
        {
            CTimerScope timer(timers.gameRenderer);
            CLoadingScreen::DrawPending();
            GraphDrawFrame(0);
        }

        const int64_t now = m_clock.Now();
        if (now > m_lastClockTime + InterfaceClockStepMs * cyclesPerMs)
        {
            ++m_interfaceClock;
            g_nAnimationCounter = static_cast<uint32_t>(m_interfaceClock);
            m_lastClockTime = now;
        }

        if (m_gate.IsStopSignalled() || !m_gate.IsRunSignalled())
            GameSoundStep(0);

        rememberedTicks = m_threadTicks;
    }

    // To the next frame; while the game is paused or the window minimised, longer unless an event comes.
    SFramePacing pacing;
    pacing.frameStart = frameStart;
    pacing.now = m_clock.Now();
    pacing.framePeriod = m_framePeriod;
    pacing.cyclesPerMs = cyclesPerMs;
    pacing.paused = !m_gate.IsStopSignalled() && !m_gate.IsRunSignalled();
    pacing.minimised = m_minimised;
    pacing.capture = m_catchUpWindow == 0 || lockedTicks != 0;
    const SFrameWait wait = DecideFrameWait(pacing);
    if (wait.eventWaitMs == 0)
        m_clock.Sleep(wait.sleepMs);
    else if (WaitForEvent(wait.sleepMs + wait.eventWaitMs))
    {
        // An event ended the idle wait: the next frame still waits for the frame period.
        const int32_t rest = ToMilliseconds(frameStart + m_framePeriod - m_clock.Now(), cyclesPerMs);
        m_clock.Sleep(rest > 0 ? rest : 0);
    }

    // Capture lock-step: one game tick per frame. The wait also ends when no game thread runs or none can tick,
    // so a stopped or quitting game never holds the main loop.
    if (m_catchUpWindow == 0 && lockedTicks == 0)
    {
        while (rememberedTicks == m_threadTicks && m_gate.IsRunSignalled() && !m_gate.IsStopSignalled() &&
               IsQuitRequested() == 0)
            m_clock.Sleep(0);
    }

    if (IsQuitRequested() != 0)
    {
        if (ReadSwitch(Shell().exitAtOnce) != 0)
            EndProcessNow();
        return EndLoop();
    }
    return true;
}

void CMainWnd::ApplyTimeSwitches()
{
    const int32_t frameTime = ReadSwitch(Shell().fixedFrameTime);
    if (frameTime != m_frameClock.GetFrameTime())
    {
        m_frameClock.SetFrameTime(frameTime);
        // The time jumps when the switch changes: the ticks start again from it rather than catch up.
        m_resync = 1;
    }
    m_frameClock.NextFrame();
}

uint32_t CMainWnd::LockedTicks() const
{
    return static_cast<uint32_t>(std::clamp(ReadSwitch(Shell().frameLockedTicks), 0, MaxFrameLockedTicks));
}

bool CMainWnd::AwaitsLockedTicks() const
{
    // A stopped, paused or quitting game never holds the main loop.
    return m_ticksReadyFor <= m_frameCount && m_gate.IsRunSignalled() && !m_gate.IsStopSignalled() &&
           IsQuitRequested() == 0 && LockedTicks() != 0;
}

bool CMainWnd::AwaitsLockedFrame(uint32_t generation) const
{
    return m_ticksReadyFor > m_frameCount && !m_gate.IsStoppedFor(generation) && m_gate.IsRunSignalled() &&
           IsQuitRequested() == 0 && LockedTicks() != 0;
}

bool CMainWnd::EndLoop()
{
    // A session of the set-up screens or the console ends with the program as a network game does.
    if (CGame::GetState() == CGame::StateNetwork || CDPNetBase::GetSessionFlags() != 0)
        CDPNetBase::CloseSession();
    RunGameThread(0);
    return false;
}

bool CMainWnd::DispatchPendingMessages()
{
    platform::Event event;
    while (m_window.IsOpen() && platform::PollEvent(event))
        HandleEvent(event);
    m_input.EndPump();
    // The input method's composition and finished texts go to the field that has the focus.
    {
        CIfImeContext* ime = CIfImeContext::GetActive();
        if (ime != nullptr)
            ime->OnComposition(m_input.GetComposition(), m_input.GetCompositionStart(), m_input.GetCompositionLength());
        std::string text;
        while (m_input.TakeTextResult(text))
        {
            if ((ime = CIfImeContext::GetActive()) != nullptr)
                ime->OnResult(text);
        }
    }
    // SIGTERM or SIGINT: the same quit as closing the window.
    if (platform::TerminationRequested() && IsQuitRequested() == 0)
    {
        Shell().quitCode = QuitCodeRequested;
        RequestQuit(1);
    }
    return !m_quitPosted.exchange(false);
}

bool CMainWnd::WaitForEvent(int32_t ms)
{
    platform::Event event;
    if (!m_window.IsOpen())
    {
        m_clock.Sleep(ms);
        return false;
    }
    if (!platform::WaitEvent(event, ms))
        return false;
    HandleEvent(event);
    return true;
}

void CMainWnd::PostQuit()
{
    if (std::this_thread::get_id() == m_mainThread)
        m_quitPosted = true;
}

void CMainWnd::HandleEvent(const platform::Event& event)
{
    if (event.windowId != 0 && event.windowId != m_window.GetId())
        return;
    if (Shell().inputIgnore == 0)
        m_input.OnEvent(event);
    switch (event.type)
    {
        case platform::EventType::CloseRequested:
            Shell().quitCode = QuitCodeRequested;
            RequestQuit(1);
            break;
        case platform::EventType::FocusGained:
        case platform::EventType::FocusLost:
            OnActivate(event.type == platform::EventType::FocusGained);
            break;
        case platform::EventType::Minimised:
        case platform::EventType::Restored:
            m_minimised = event.type == platform::EventType::Minimised;
            break;
        case platform::EventType::MouseMove:
            // While the input module holds the mouse the pointer moves by its records; the window's own point
            // stands still.
            if (IsInputAcquired() != 0)
                m_mousePoint = static_cast<int64_t>(std::max(GetMouseX(), 0)) << 32 | std::max(GetMouseY(), 0);
            else
                SetMousePoint(event.x, event.y);
            break;
        case platform::EventType::MouseLeft:
            // Outside the window the desktop's pointer shows; the frame draws none and picks nothing.
            m_mousePoint = -1;
            break;
        case platform::EventType::MouseButtonDown:
        case platform::EventType::MouseButtonUp:
            if (IsInputAcquired() == 0)
                SetMousePoint(event.x, event.y);
            if (Shell().inputIgnore == 0 && IsMouseReleased() != 0)
                SetMouseReleased(false);
            break;
        default:
            break;
    }
}

bool CMainWnd::GetMousePoint(int32_t& x, int32_t& y) const
{
    const int64_t point = m_mousePoint;
    if (point < 0)
        return false;
    x = static_cast<int32_t>(point >> 32);
    y = static_cast<int32_t>(point & 0x7FFFFFFF);
    if (IsInputAcquired() != 0)
    {
        x = GetMouseX();
        y = GetMouseY();
    }
    return true;
}

void CMainWnd::SetMousePoint(int32_t x, int32_t y)
{
    x = std::max(x, 0);
    y = std::max(y, 0);
    m_mousePoint = static_cast<int64_t>(x) << 32 | y;
    SetMousePosition(x, y);
}

void CMainWnd::OnActivate(bool active)
{
    if (IsSystemCursorMode() != 0)
        return;
    const int32_t state = CGame::GetState();
    if (state == CGame::StateCampaign || state == CGame::StateSingle)
    {
        if (!active)
        {
            if (IsGamePaused() == 0 && ReadSwitch(Shell().pauseWhenInactive) != 0)
            {
                if (m_gate.SetRun(false))
                {
                    m_resync = 1;
                    SoundPauseGame(1);
                }
                m_pausedByDeactivation = 1;
            }
        }
        else if (m_pausedByDeactivation != 0)
        {
            if (!m_gate.SetRun(true))
            {
                m_resync = 1;
                CLocalPlayer* local = CGame::GetLocalController();
                if (local == nullptr || local->IsInPauseMode() == 0)
                    SoundPauseGame(0);
            }
            m_pausedByDeactivation = 0;
        }
    }
    // The window does not take the focus back on deactivation: the user switched away on purpose. A scripted run
    // holds the devices whatever the window system says of the focus.
    if (IsInputScriptRunning() == 0)
        MouseKbdActivate(active ? 1 : 0);
}

bool CMainWnd::IsGameThread() const
{
    return std::this_thread::get_id() == m_gameThreadId.load();
}

int32_t CMainWnd::RunGameThread(int32_t run)
{
    if (run != 0)
    {
        if (!m_gate.IsStopSignalled())
            return 0;
        std::lock_guard lock(m_threadMutex);
        if (m_gameThread.joinable())
        {
            // A thread that stopped itself inside a tick may still be finishing; a new generation ends it.
            if (m_gameThread.get_id() == std::this_thread::get_id())
                m_gameThread.detach();
            else
                m_gameThread.join();
        }
        m_ticksReadyFor = m_frameCount.load();
        const uint32_t generation = m_gate.BeginThread();
        m_gameThread = std::thread([this, generation] { GameThread(generation); });
        m_gameThreadId = m_gameThread.get_id();
        return 1;
    }
    if (m_gate.IsStopSignalled())
        return 0;
    m_gate.SignalStop();
    if (!IsGameThread())
    {
        std::lock_guard lock(m_threadMutex);
        if (m_gameThread.joinable())
            m_gameThread.join();
    }
    return 1;
}

int32_t CMainWnd::PauseGameThread(int32_t pause)
{
    if (pause != 0)
    {
        if (!m_gate.SetRun(false))
            return 0;
        m_resync = 1;
        SoundPauseGame(1);
        return 1;
    }
    if (m_gate.SetRun(true))
        return 0;
    m_resync = 1;
    CLocalPlayer* local = CGame::GetLocalController();
    if (local == nullptr || local->IsInPauseMode() == 0)
        SoundPauseGame(0);
    return 1;
}

void CMainWnd::SetGameRate(uint32_t rate)
{
    rate = std::max<uint32_t>(rate, 1);
    m_gameRate = rate;
    g_nGameRate = rate;
    m_tickLength = m_clock.CyclesPerMs() * 1000 / rate;
    m_resync = 1;
    WriteGameRateLine();
    UpdateTurnLength();
}

void CMainWnd::WriteGameRateLine()
{
    const CStr line = StrFormat("CMainWnd::SetGameRate(rate = %d, gmt = %d)\n", static_cast<int32_t>(m_gameRate.load()),
                                static_cast<int32_t>(CGame::GetGameTick()));
    DPNetTraceLog(line);
}

void CMainWnd::UpdateTurnLength()
{
    CDPNetBase::SetTurnLengthTicks(
        gamestream::ComputeTurnLength(static_cast<uint32_t>(m_gameRate.load()), CDPNetBase::GetTurnLengthSetting()));
}

void CMainWnd::RequestTickResync()
{
    if (CGame::GetState() != CGame::StateNetwork && IsNetGame() == 0)
        m_resync = 1;
}

void CMainWnd::SetFrameRates(uint32_t framesPerSecond, uint32_t catchUpDivisor)
{
    framesPerSecond = std::max<uint32_t>(framesPerSecond, 1);
    catchUpDivisor = std::max<uint32_t>(catchUpDivisor, 1);
    m_frameRate = framesPerSecond;
    m_catchUpDivisor = catchUpDivisor;
    m_framePeriod = m_clock.CyclesPerMs() * 1000 / framesPerSecond;
    m_catchUpWindow = m_clock.CyclesPerMs() * 1000 / catchUpDivisor;
}

void CMainWnd::SetCaptureMode(int32_t on)
{
    m_catchUpWindow = on != 0 ? 0 : m_clock.CyclesPerMs() * 1000 / m_catchUpDivisor;
}

int64_t CMainWnd::AdjustTickLength(int32_t changePerMille, int32_t limitPerMille)
{
    const int64_t limit = std::clamp<int64_t>(limitPerMille, 0, 999);
    const int64_t rate = m_gameRate;
    const int64_t length = m_tickLength;
    const int64_t cyclesPerMs = m_clock.CyclesPerMs();
    const int64_t shortest = cyclesPerMs * 1000000 / ((1000 + limit) * rate);
    const int64_t longest = cyclesPerMs * 1000000 / ((1000 - limit) * rate);
    const int64_t adjusted = std::clamp<int64_t>(length + length * changePerMille / 1000, shortest, longest);
    m_tickLength = adjusted;
    return adjusted;
}

uint32_t CMainWnd::GetTicksLate() const
{
    const int64_t behind = m_clock.Now() - m_nextTickTime;
    const int64_t length = m_tickLength;
    if (behind < 0 || length <= 0)
        return 0;
    return static_cast<uint32_t>(std::min<int64_t>(behind / length, 0x7FFFFFFF));
}

void CMainWnd::IgnoreInput()
{
    Shell().inputIgnore = 1;
}

void CMainWnd::AcceptInput()
{
    Shell().inputIgnore = 0;
}

void CMainWnd::GameThread(uint32_t generation)
{
    m_gameThreadId = std::this_thread::get_id();
    const int64_t cyclesPerMs = m_clock.CyclesPerMs();
    m_nextTickTime = m_clock.Now();
    m_tickLength = cyclesPerMs * 1000 / std::max<uint32_t>(m_gameRate, 1);
    m_resync = 1;
    WriteGameRateLine();
    UpdateTurnLength();

    if (!m_gate.WaitRunOrStop(generation))
        return;
    // Frame lock: ticks run so far for the next frame; a pause may cut a burst, the rest follow when it ends.
    uint32_t lockedDone = 0;
    for (;;)
    {
        if (const uint32_t locked = LockedTicks(); locked != 0)
        {
            // Frame lock: exactly the locked number of ticks for the next frame, then nothing until it has begun.
            {
                CFrameGate::Hold frame = m_gate.TakeFrameUnlessStopped(generation);
                if (!frame.Owns())
                    return;
                for (; lockedDone < locked; ++lockedDone)
                {
                    if (m_gate.IsStoppedFor(generation) || !m_gate.IsRunSignalled())
                        break;
                    RunTick();
                }
                if (m_gate.IsStoppedFor(generation))
                    return;
                if (lockedDone >= locked)
                {
                    m_ticksReadyFor = m_frameCount + 1;
                    lockedDone = 0;
                }
            }
            while (AwaitsLockedFrame(generation))
                m_clock.Sleep(0);
            if (IsQuitRequested() != 0)
            {
                if (ReadSwitch(Shell().exitAtOnce) != 0)
                    EndProcessNow();
                return;
            }
            if (!m_gate.WaitRunOrStop(generation))
                return;
            continue;
        }

        uint32_t frameSeen = 0;
        {
            CFrameGate::Hold frame = m_gate.TakeFrameUnlessStopped(generation);
            if (!frame.Owns())
                return;
            for (;;)
            {
                RunTick();
                const int64_t now = m_clock.Now();
                const int64_t remaining = (m_nextTickTime - now) / cyclesPerMs;
                const int64_t catchUp = m_catchUpWindow;
                if (remaining >= 0 || now > m_frameStartTime + catchUp || catchUp == 0 ||
                    m_gate.IsStoppedFor(generation) || !m_gate.IsRunSignalled())
                    break;
            }
            if (m_gate.IsStoppedFor(generation))
                return;
            frameSeen = m_frameCount;
        }

        const int32_t remaining = ToMilliseconds(m_nextTickTime - m_clock.Now(), cyclesPerMs);
        CDebugScreen::PrintAt(0, 24, ("sleep:" + std::to_string(remaining)).c_str());
        if (remaining > 0 && m_resync == 0 && ReadSwitch(Shell().unpaced) == 0)
            m_gate.WaitStop(m_clock, remaining, generation);
        else if (m_gate.IsRunSignalled())
            m_clock.Sleep(0);

        if (m_catchUpWindow == 0)
        {
            while (frameSeen == m_frameCount && !m_gate.IsStoppedFor(generation) && m_gate.IsRunSignalled() &&
                   IsQuitRequested() == 0)
                m_clock.Sleep(0);
        }

        if (IsQuitRequested() != 0)
        {
            if (ReadSwitch(Shell().exitAtOnce) != 0)
                EndProcessNow();
            return;
        }
        if (!m_gate.WaitRunOrStop(generation))
            return;
    }
}

void CMainWnd::RunTick()
{
    const int32_t state = CGame::GetState();
    const bool resync = m_resync.exchange(0) != 0;
    if (resync || state != CGame::StateNetwork)
        m_nextTickTime = m_clock.Now();

    // The game streams time their turns by this tick, from the network game's start on.
    CDPNetBase::SetGameThreadTick(m_threadTicks);
    RunScheduledConsoleLines();
    // A headless set-up page gets its timer event with every tick, as the front end's timer gives a shown one.
    StepHeadlessWizardPage();
    // Until the game interface makes the game's views, a running game gets one from the shell. The game reads
    // whether a view shows a world (the minimap's full redraw waits for one), so the view comes at a fixed point of
    // the tick on every machine: before the first step of a game started by the lines above.
    MakeMissingGameView();
    ShellTimers& timers = GetShellTimers();
    if (state == CGame::StateNetwork)
    {
        CTimerScope timer(timers.netBaseGameStep);
        CDPNetBase::Step();
        if (m_threadTicks % LobbyStepInterval == 0)
            LobbyClientGameStep();
    }
    {
        CTimerScope timer(timers.gameSound);
        GameSoundStep(0);
    }
    {
        CTimerScope timer(timers.projection);
        CProjection::TickCameras();
        AdvanceAnimationCounters();
    }

    const bool turnDone =
        state == CGame::StateNetwork &&
        (m_threadTicks >= CDPNetBase::GetLastTurnTick() + CDPNetBase::GetTurnLengthTicks() || CDPNetBase::IsPaused());
    if (!turnDone)
    {
        // A paced single-player game times what runs for so many seconds in real time; unpaced and frame-locked runs
        // in game time, so they repeat.
        if (state != CGame::StateNetwork && ReadSwitch(Shell().unpaced) == 0 && LockedTicks() == 0)
            gamestateclock::FeedRealTime(m_clock.Now() / std::max<int64_t>(m_clock.CyclesPerMs(), 1));
        {
            CTimerScope timer(timers.game);
            CGame::Step(0);
            StepDemoParticles();
        }
        // Developers' work after the tick (state hashes, saves at a tick) is not the game's time.
        RunAfterGameTick();
    }

    m_nextTickTime += m_tickLength;
    ++m_threadTicks;
}

void DispatchPendingMessages()
{
    if (CMainWnd* window = CMainWnd::Current())
        window->DispatchPendingMessages();
}

int32_t IsQuitRequested()
{
    return Shell().quitCode == QuitCodeRequested ? 1 : 0;
}

void RequestQuitNow()
{
    Shell().quitCode = QuitCodeRequested;
    if (ReadSwitch(Shell().exitAtOnce) != 0)
        EndProcessNow();
    if (CMainWnd* window = CMainWnd::Current())
        window->PostQuit();
}
