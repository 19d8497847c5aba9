#include "app/CFrameGate.h"
#include "tests/app/FakeClock.h"

#include <gtest/gtest.h>

namespace
{

TEST(FrameGate, HoldGivesTheFrameBackAndStopWinsOverIt)
{
    CFrameGate gate;
    EXPECT_TRUE(gate.IsStopSignalled());
    const uint32_t first = gate.BeginThread();
    {
        CFrameGate::Hold hold = gate.TakeFrameUnlessStopped(first);
        EXPECT_TRUE(hold.Owns());
    }
    // Taken again: the hold released it when it went.
    CFrameGate::Hold main = gate.TakeFrame();
    EXPECT_TRUE(main.Owns());
    main.Release();

    // A newer generation ends the older one.
    const uint32_t second = gate.BeginThread();
    EXPECT_TRUE(gate.IsStoppedFor(first));
    EXPECT_FALSE(gate.IsStoppedFor(second));
    EXPECT_FALSE(gate.TakeFrameUnlessStopped(first).Owns());
    EXPECT_FALSE(gate.WaitRunOrStop(first));

    gate.SignalStop();
    EXPECT_FALSE(gate.TakeFrameUnlessStopped(second).Owns());
    FakeClock clock;
    EXPECT_TRUE(gate.WaitStop(clock, 1000, second));
}

TEST(FrameGate, RunAnswersThePreviousState)
{
    CFrameGate gate;
    EXPECT_TRUE(gate.SetRun(false));
    EXPECT_FALSE(gate.SetRun(false));
    EXPECT_FALSE(gate.IsRunSignalled());
    EXPECT_FALSE(gate.SetRun(true));
    const uint32_t generation = gate.BeginThread();
    EXPECT_TRUE(gate.WaitRunOrStop(generation));
}

} // namespace
