/*
 * Drives the shell through its game states and checks what each change leaves behind: the game
 * tick, the game thread, the catch-up window, the trace log and the demo world. State changes and
 * world set-up run while the frame gate is held. The gate is released before a test waits for
 * ticks, because the game thread shares it. The tick, the state and the day settings outlive a
 * single call, so the tests set them first or put them back.
 */
#include "app/DemoScene.h"
#include "app/state/GameFlowValues.h"
#include "core/TraceLog.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "platform/ComputerName.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TempDir.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MapVisibility.h"

#include <string>
#include <thread>

namespace
{

using GameState = ShellFixture;

TEST_F(GameState, EnteringAGameStartsTheThreadAtTheDayPhase)
{
    SetStateInFrame(CGame::StateFrontEnd);
    EXPECT_FALSE(window.IsGameThreadRunning());
    EXPECT_EQ(CGame::GetGameTick(), 6144u);

    SetStateInFrame(CGame::StateSingle);
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
    EXPECT_EQ(CGame::GetKind(), CGame::StateSingle);
    EXPECT_TRUE(window.IsGameThreadRunning());

    SetStateInFrame(CGame::StateEditor);
    // With 16384 ticks to a day and 256 phases, a phase lasts 64 ticks: 8192 is phase 128, and the
    // 6144 above is phase 96.
    EXPECT_EQ(CGame::GetGameTick(), 8192u);
    EXPECT_TRUE(window.IsGameThreadRunning());

    SetStateInFrame(CGame::StateFrontEnd);
    EXPECT_FALSE(window.IsGameThreadRunning());
    EXPECT_EQ(window.GetCatchUpWindow(), 200 * FakeClock::Rate);
}

TEST_F(GameState, GameRateLineGoesToTheTraceLog)
{
    testsupport::TempDir folder;
    OpenTraceLog(folder.Path().c_str());
    SetStateInFrame(CGame::StateSingle);
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        window.SetGameRate(60);
    }
    // Stopping the thread first means no tick is still tracing when the log closes.
    window.RunGameThread(0);
    CloseTraceLog();
    const std::vector<unsigned char> bytes =
        testsupport::ReadFileBytes(folder / (platform::GetComputerName() + "-Trace.txt"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("CMainWnd::SetGameRate(rate = 30, gmt = 6144)\r\n"), std::string::npos) << text;
    // The tick is left open here, since the thread may have run between the two rate changes.
    EXPECT_NE(text.find("CMainWnd::SetGameRate(rate = 60, gmt = "), std::string::npos) << text;
}

TEST_F(GameState, SameStateDoesNothingAndNetworkGamesCatchUpForASecond)
{
    SetStateInFrame(CGame::StateNetwork);
    EXPECT_EQ(window.GetCatchUpWindow(), 1000 * FakeClock::Rate);
    // With the thread stopped and an odd tick set, a repeated entry would show itself by
    // restarting the thread or resetting the tick.
    window.RunGameThread(0);
    CGame::SetGameTick(12345);
    SetStateInFrame(CGame::StateNetwork);
    EXPECT_EQ(CGame::GetGameTick(), 12345u);
    EXPECT_FALSE(window.IsGameThreadRunning());
}

TEST_F(GameState, DayTimeOnlyMovesForward)
{
    CGame::SetGameTick(0);
    SetDayTime(96);
    EXPECT_EQ(CGame::GetGameTick(), 6144u);
    // The current phase again: a whole day ahead.
    SetDayTime(96);
    EXPECT_EQ(CGame::GetGameTick(), 16384u + 6144u);
    // Without a day cycle the tick moves as if a day had 256 ticks.
    SetDayLengthPercent(0);
    CGame::SetGameTick(300);
    SetDayTime(10);
    // Tick 300 is 44 ticks into the second 256-tick day, already past phase 10, so the target
    // falls in the third day, at 522.
    EXPECT_EQ(CGame::GetGameTick(), 512u + 10u);
}

TEST_F(GameState, EmptyGameRunsTicksOverEmptyTables)
{
    CGame::WriteState(CGame::StateStartUp);
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        EXPECT_EQ(EnterEmptyGame(), 1);
    }
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
    EXPECT_EQ(CGame::GetPlayer(0), nullptr);
    const uint32_t start = CGame::GetGameTick();
    // Nobody else takes the frame: the thread ticks on its own.
    for (int turn = 0; turn < 10000000 && CGame::GetGameTick() == start; ++turn)
        std::this_thread::yield();
    // The bounded loop makes a thread that does not tick fail here instead of hanging the test.
    EXPECT_GT(CGame::GetGameTick(), start);
}

} // namespace

namespace
{

TEST_F(GameState, TheDemoSceneShowsTheDemoWorldFromOneView)
{
    const testsupport::DefaultTerrain terrain;
    // The fixed time of day overwrites both globals, so their values are kept for the end of the
    // test.
    const int32_t percent = g_nDayLengthPercent;
    const int32_t phase = g_nDayPhase;
    CGame::WriteState(CGame::StateStartUp);
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        ASSERT_EQ(EnterDemoScene(), 1);
        SetFixedTimeOfDay(100);
    }
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
    CW* world = CGame::GetWorld(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->m_rect.right - world->m_rect.left, 128);
    EXPECT_EQ(CGame::GetCurrentWorld(), world);
    ASSERT_NE(CGame::GetLocalController(), nullptr);
    EXPECT_NE(CGame::GetLocalController()->GetPlayer(), nullptr);
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), 0);
    EXPECT_EQ(CProjection::GetCurrentCamera().world, 0);
    // Its side has seen the map, and the terrain has its normals (a flat vertex has 1/256).
    const uint16_t side = CGame::GetLocalController()->GetPlayer()->GetIff();
    // The side's identity serves as a bit mask; a clear bit means the cell is not hidden from it.
    EXPECT_EQ(GetHiddenMask(64, 64, 0) & side, 0);
    EXPECT_GT(CellLayers().inverseNormal[CellIndex(64, 64)], 0.0f);
    EXPECT_EQ(g_nDayLengthPercent.load(), 0);
    // The phase is scaled from ticks to 0..255, in 64 bits so that the product cannot overflow.
    EXPECT_EQ(static_cast<int64_t>(g_nDayPhase.load()) % GetDayLength() * 255 / GetDayLength(), 100);
    {
        // Holding the gate keeps the game thread from ticking over a world that is being closed.
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        CGame::CloseGame();
    }
    ResetProjection();
    g_nDayLengthPercent = percent;
    g_nDayPhase = phase;
}

} // namespace
