#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "tests/app/ShellFixture.h"

#include <atomic>

namespace
{

using GameThread = ShellFixture;

TEST_F(GameThread, CaptureModeAlternatesOneTickPerFrame)
{
    CGame::WriteState(CGame::StateSingle);
    window.SetCaptureMode(1);
    ASSERT_EQ(window.RunGameThread(1), 1);

    ASSERT_TRUE(window.RunFrame());
    uint32_t ticks = window.GetThreadTickCount();
    for (int frame = 0; frame < 100; ++frame)
    {
        ASSERT_TRUE(window.RunFrame());
        const uint32_t now = window.GetThreadTickCount();
        EXPECT_EQ(now - ticks, 1u) << "frame " << frame;
        ticks = now;
    }
    EXPECT_EQ(window.RunGameThread(0), 1);
    EXPECT_FALSE(window.IsGameThreadRunning());
}

TEST_F(GameThread, QuitEndsTheMainLoopAndTheThreadEvenInCaptureMode)
{
    CGame::WriteState(CGame::StateSingle);
    window.SetCaptureMode(1);
    window.RunGameThread(1);
    ASSERT_TRUE(window.RunFrame());
    RequestQuitNow();
    window.MainLoop();
    EXPECT_FALSE(window.IsGameThreadRunning());
}

// A player whose tick stops the game thread from inside the tick, as a state change made by the game does.
class StoppingPlayer : public CGamePlayer
{
public:
    explicit StoppingPlayer(std::atomic<int>& ticks) : m_ticks(ticks) {}
    void TickStep(uint32_t) override
    {
        if (++m_ticks == 3)
            CMainWnd::Current()->RunGameThread(0);
    }

private:
    std::atomic<int>& m_ticks;
};

// A game state changed by the game itself (a network take-over) on the game thread: the thread goes on ticking and
// never waits for itself.
class TakingOverPlayer : public CGamePlayer
{
public:
    explicit TakingOverPlayer(std::atomic<int>& ticks) : m_ticks(ticks) {}
    void TickStep(uint32_t) override
    {
        if (++m_ticks == 3)
        {
            SetGameState(CGame::StateCampaign);
            SwitchLocalPlayer(0);
            // The state change set the catch-up window again; one tick per frame keeps the test in step.
            CMainWnd::Current()->SetCaptureMode(1);
        }
    }

private:
    std::atomic<int>& m_ticks;
};

TEST_F(GameThread, AStateChangeOnTheGameThreadNeverWaitsForItself)
{
    std::atomic<int> ticks{0};
    SetStateInFrame(CGame::StateSingle);
    window.SetCaptureMode(1);
    auto* player = new TakingOverPlayer(ticks);
    ASSERT_EQ(player->Init(1, 0, 0, CGamePlayer::ControlHuman, 1, 0, u"Tester"), 1);
    AddGamePlayer(player);
    for (int frame = 0; frame < 1000 && ticks.load() < 6; ++frame)
        ASSERT_TRUE(window.RunFrame());
    EXPECT_GE(ticks.load(), 6);
    EXPECT_EQ(CGame::GetState(), CGame::StateCampaign);
    EXPECT_TRUE(window.IsGameThreadRunning());
    window.RunGameThread(0);
    CGame::CloseGame();
}

TEST_F(GameThread, AThreadThatStopsItselfInsideATickLeavesTheFrameFree)
{
    std::atomic<int> ticks{0};
    CGame::WriteState(CGame::StateSingle);
    auto* player = new StoppingPlayer(ticks);
    ASSERT_EQ(player->Init(1, 0, 0, CGamePlayer::ControlHuman, 1, 0, u"Tester"), 1);
    AddGamePlayer(player);
    window.RunGameThread(1);
    while (window.IsGameThreadRunning())
        ASSERT_TRUE(window.RunFrame());
    // The next frames take the frame gate; a gate left taken would hang here.
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(window.RunFrame());
    EXPECT_EQ(ticks, 3);

    // A new thread can start after it (the old one is joined first).
    EXPECT_EQ(window.RunGameThread(1), 1);
    ASSERT_TRUE(window.RunFrame());
    // The player counts into this test's variable: stop the ticks before it goes.
    window.RunGameThread(0);
    CGame::CloseGame();
}

TEST_F(GameThread, PausedGameDoesNotTick)
{
    CGame::WriteState(CGame::StateSingle);
    window.SetCaptureMode(1);
    window.RunGameThread(1);
    ASSERT_TRUE(window.RunFrame());
    window.PauseGameThread(1);
    // One burst may still be under way when the pause comes; after that nothing ticks.
    ASSERT_TRUE(window.RunFrame());
    ASSERT_TRUE(window.RunFrame());
    const uint32_t ticks = window.GetThreadTickCount();
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_TRUE(window.RunFrame());
    EXPECT_EQ(window.GetThreadTickCount(), ticks);
    EXPECT_EQ(IsGamePaused(), 1);

    window.PauseGameThread(0);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(window.RunFrame());
    EXPECT_GT(window.GetThreadTickCount(), ticks);
}

} // namespace
