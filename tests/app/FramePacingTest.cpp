// The main loop's wait between frames: the rest of the frame period always, and, while the game is paused or the
// window minimised, a wait for window events up to a longer idle period. Decided from the clock's readings alone;
// the frames are run on the fake clock, so nothing here waits on the wall clock.
#include "app/FramePacing.h"

#include "tests/app/ShellFixture.h"

#include <cstdint>
#include <string>

namespace
{

constexpr int64_t Ms = FakeClock::Rate;

struct PacingCase
{
    const char* name;
    int64_t frameWorkMs; // time the frame's work took
    bool paused;
    bool minimised;
    bool capture;
    int32_t sleepMs;
    int32_t eventWaitMs;
};

TEST(FramePacing, TheRestOfTheFramePeriodThenAnIdleWaitForEvents)
{
    // A 160-frame period is 6.25 ms.
    const PacingCase cases[] = {
        {"running", 1, false, false, false, 5, 0},
        {"running over its period", 9, false, false, false, 0, 0},
        {"paused", 1, true, false, false, 5, PausedFramePeriodMs - 1 - 5},
        {"paused over the idle period", 40, true, false, false, 0, 0},
        {"minimised", 1, false, true, false, 5, MinimisedFramePeriodMs - 1 - 5},
        {"minimised and paused", 1, true, true, false, 5, MinimisedFramePeriodMs - 1 - 5},
        // The capture lock-step draws a frame for every tick: minimised it goes on at the frame rate...
        {"minimised in capture", 1, false, true, true, 5, 0},
        // ...but a paused game has no ticks to draw.
        {"paused in capture", 1, true, false, true, 5, PausedFramePeriodMs - 1 - 5},
    };
    for (const PacingCase& c : cases)
    {
        SFramePacing pacing;
        pacing.frameStart = 1000 * Ms;
        pacing.now = pacing.frameStart + c.frameWorkMs * Ms;
        pacing.framePeriod = 1000 * Ms / 160;
        pacing.cyclesPerMs = Ms;
        pacing.paused = c.paused;
        pacing.minimised = c.minimised;
        pacing.capture = c.capture;
        const SFrameWait wait = DecideFrameWait(pacing);
        EXPECT_EQ(wait.sleepMs, c.sleepMs) << c.name;
        EXPECT_EQ(wait.eventWaitMs, c.eventWaitMs) << c.name;
    }
}

using MainLoopPacing = ShellFixture;

// Milliseconds of the fake clock one frame of the main loop takes (its work takes none).
int64_t FrameLength(CMainWnd& window, FakeClock& clock)
{
    const int64_t before = clock.Now();
    EXPECT_TRUE(window.RunFrame());
    return (clock.Now() - before) / Ms;
}

TEST_F(MainLoopPacing, APausedGameAndAMinimisedWindowRunFewerFrames)
{
    window.SetFrameRates(160, 5);
    EXPECT_EQ(FrameLength(window, clock), 6);

    platform::Event event;
    event.type = platform::EventType::Minimised;
    window.HandleEvent(event);
    EXPECT_TRUE(window.IsMinimised());
    EXPECT_EQ(FrameLength(window, clock), MinimisedFramePeriodMs);
    event.type = platform::EventType::Restored;
    window.HandleEvent(event);
    EXPECT_FALSE(window.IsMinimised());
    EXPECT_EQ(FrameLength(window, clock), 6);

    // A paused game: its thread waits for the pause to end and takes no time of the clock.
    CGame::WriteState(CGame::StateSingle);
    window.PauseGameThread(1);
    window.RunGameThread(1);
    EXPECT_EQ(FrameLength(window, clock), PausedFramePeriodMs);
    EXPECT_EQ(window.GetThreadTickCount(), 0u);
    window.RunGameThread(0);
    // Without a game thread nothing is paused: the menus run at the frame rate.
    EXPECT_EQ(FrameLength(window, clock), 6);
    window.PauseGameThread(0);
}

} // namespace
