#include "app/CFrameGate.h"
#include "tests/app/FakeClock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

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

// A game thread behind its ticks gives the frame back after each burst and asks for it again at once: the main loop,
// waiting for it meanwhile, must get it in between, or no frame is drawn until the game catches up.
TEST(FrameGate, AWaitingMainLoopTakesTheFrameBeforeTheGameThreadTakesItBack)
{
    CFrameGate gate;
    const uint32_t generation = gate.BeginThread();
    std::vector<char> order;
    std::mutex orderMutex;
    const auto note = [&](char who)
    {
        std::lock_guard lock(orderMutex);
        order.push_back(who);
    };
    CFrameGate::Hold burst = gate.TakeFrameUnlessStopped(generation);
    std::thread main(
        [&]
        {
            CFrameGate::Hold frame = gate.TakeFrame();
            note('M');
        });
    while (!gate.IsFrameWanted())
        std::this_thread::yield();
    for (int32_t i = 0; i < 3; ++i)
    {
        burst.Release();
        burst = gate.TakeFrameUnlessStopped(generation);
        ASSERT_TRUE(burst.Owns());
        note('G');
    }
    burst.Release();
    main.join();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), 'M');
    gate.SignalStop();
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
