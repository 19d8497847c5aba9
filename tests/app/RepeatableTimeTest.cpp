// The developers' repeatable time: a fixed frame time on the main loop's clock and a fixed number of game ticks per
// frame, run on the fake clock.
#include "app/ShellState.h"
#include "core/CCycleCounter.h"
#include "tests/app/ShellFixture.h"

#include <cstdint>
#include <vector>

namespace
{

class RepeatableTime : public ShellFixture
{
protected:
    ~RepeatableTime() override
    {
        WriteSwitch(Shell().fixedFrameTime, 0);
        WriteSwitch(Shell().frameLockedTicks, 0);
    }
};

TEST_F(RepeatableTime, FrameKShowsTickKTimesNAtFixedTimes)
{
    struct Case
    {
        int32_t frameMs;
        int32_t ticks;
    };
    for (const Case c : {Case{20, 1}, Case{33, 3}, Case{16, 7}})
    {
        SCOPED_TRACE(testing::Message() << c.frameMs << " ms, " << c.ticks << " ticks");
        WriteSwitch(Shell().fixedFrameTime, c.frameMs);
        WriteSwitch(Shell().frameLockedTicks, c.ticks);
        CGame::WriteState(CGame::StateSingle);
        const uint32_t firstTicks = window.GetThreadTickCount();
        ASSERT_EQ(window.RunGameThread(1), 1);

        ASSERT_TRUE(window.RunFrame());
        const int64_t firstTime = window.GetFrameStartTime();
        int32_t interfaceClock = window.GetInterfaceClock();
        std::vector<int32_t> steps;
        for (int32_t k = 1; k <= 60; ++k)
        {
            // The fake clock moves only when slept on: a frame's time must not follow it.
            clock.Advance(7 * k);
            ASSERT_TRUE(window.RunFrame());
            EXPECT_EQ(window.GetFrameTicks() - firstTicks, static_cast<uint32_t>((k + 1) * c.ticks)) << "frame " << k;
            EXPECT_EQ(window.GetFrameStartTime() - firstTime, k * c.frameMs * FakeClock::Rate) << "frame " << k;
            // The renderer's timers read the same time, in nanoseconds and milliseconds.
            EXPECT_EQ(static_cast<int64_t>(ReadTimeStampCounter()), window.GetFrameStartTime()) << "frame " << k;
            EXPECT_EQ(ReadTickCount(), static_cast<uint32_t>(window.GetFrameStartTime() / FakeClock::Rate));
            if (window.GetInterfaceClock() != interfaceClock)
                steps.push_back(k);
            interfaceClock = window.GetInterfaceClock();
        }
        // The interface clock steps when more than 50 ms have passed since its last step: on every so many frames.
        const int32_t framesPerStep = 50 / c.frameMs + 1;
        ASSERT_GE(steps.size(), 2u);
        for (size_t n = 1; n < steps.size(); ++n)
            EXPECT_EQ(steps[n] - steps[n - 1], framesPerStep) << "step " << n;

        ASSERT_EQ(window.RunGameThread(0), 1);
        WriteSwitch(Shell().fixedFrameTime, 0);
        WriteSwitch(Shell().frameLockedTicks, 0);
        ASSERT_TRUE(window.RunFrame());
    }
}

TEST_F(RepeatableTime, SwitchesOffLeaveTheClockAndCounterAsTheyWere)
{
    CCycleCounter* before = &GetCycleCounter();
    WriteSwitch(Shell().fixedFrameTime, 25);
    ASSERT_TRUE(window.RunFrame());
    EXPECT_NE(&GetCycleCounter(), before);
    const int64_t fixed = window.GetClock().Now();
    clock.Advance(1000);
    EXPECT_EQ(window.GetClock().Now(), fixed);

    WriteSwitch(Shell().fixedFrameTime, 0);
    ASSERT_TRUE(window.RunFrame());
    EXPECT_EQ(&GetCycleCounter(), before);
    EXPECT_EQ(window.GetClock().Now(), clock.Now());
}

TEST_F(RepeatableTime, LockedTicksNeverHoldAStoppedPausedOrQuittingGame)
{
    WriteSwitch(Shell().frameLockedTicks, 4);
    // No game thread: frames go on.
    ASSERT_TRUE(window.RunFrame());

    CGame::WriteState(CGame::StateSingle);
    const uint32_t start = window.GetThreadTickCount();
    ASSERT_EQ(window.RunGameThread(1), 1);
    ASSERT_TRUE(window.RunFrame());
    ASSERT_EQ(window.PauseGameThread(1), 1);
    ASSERT_TRUE(window.RunFrame());
    const uint32_t paused = window.GetFrameTicks();
    ASSERT_TRUE(window.RunFrame());
    ASSERT_TRUE(window.RunFrame());
    EXPECT_EQ(window.GetFrameTicks(), paused);
    // Resumed, a burst the pause cut short is finished first: each frame again shows a whole number of bursts, four
    // ticks more than the frame before.
    ASSERT_EQ(window.PauseGameThread(0), 1);
    ASSERT_TRUE(window.RunFrame());
    uint32_t ticks = window.GetFrameTicks() - start;
    EXPECT_EQ(ticks % 4, 0u);
    EXPECT_GT(ticks, paused - start);
    for (int32_t k = 0; k < 3; ++k)
    {
        ASSERT_TRUE(window.RunFrame());
        EXPECT_EQ(window.GetFrameTicks() - start, ticks + 4);
        ticks = window.GetFrameTicks() - start;
    }

    RequestQuitNow();
    window.MainLoop();
    EXPECT_FALSE(window.IsGameThreadRunning());
}

} // namespace
