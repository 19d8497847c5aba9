// The stand-in view the shell makes for a running game: made once for a game, made again for the next game while it
// is the only view, and never where other code made the views.
#include "app/ShellGameView.h"

#include "app/ShellServices.h"
#include "graphics/camera/CProjection.h"
#include "tests/skirmish/DemoSkirmishFixture.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

namespace demoskirmish
{
namespace
{

// Side 0 starts at (24, 24), side 1 at (100, 24) (the development data's skirmish).
struct StartCell
{
    int32_t side;
    float x;
    float y;
};
constexpr StartCell Starts[] = {{0, 24.0f, 24.0f}, {1, 100.0f, 24.0f}};

class ShellGameView : public DemoSkirmish
{
protected:
    void SetUp() override
    {
        DemoSkirmish::SetUp();
        // A test before may have left the interface's views (a game the shell's window ran).
        DestroyGameViews();
        ResetProjection();
    }
    void TearDown() override
    {
        ResetProjection();
        DemoSkirmish::TearDown();
    }

    static void StartAgainAs(int32_t side)
    {
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        ResetCellLayersForTests();
        const uint32_t seed = 1;
        ASSERT_EQ(StartMissionAsSide("Skirmish4", side, &seed), 1);
    }

    static void ExpectOneViewOver(const StartCell& start)
    {
        ASSERT_EQ(CProjection::GetViewCount(), 1);
        float x = 0.0f, y = 0.0f, distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
        ASSERT_TRUE(CProjection::GetCameraView(x, y, distance, yaw, pitch, 0));
        EXPECT_NEAR(x, start.x, 1.0f) << start.side;
        EXPECT_NEAR(y, start.y, 1.0f) << start.side;
    }
};

TEST_F(ShellGameView, IsMadeOnceForAGameAndAgainForTheNextGame)
{
    ASSERT_EQ(MakeMissingGameView(), 1);
    ExpectOneViewOver(Starts[0]);
    CGame::Step(0);
    EXPECT_EQ(MakeMissingGameView(), 0);
    ExpectOneViewOver(Starts[0]);

    // The next game of the run, as side 1: a new view over that side's start.
    StartAgainAs(1);
    EXPECT_EQ(MakeMissingGameView(), 1);
    ExpectOneViewOver(Starts[1]);
    EXPECT_EQ(MakeMissingGameView(), 0);
    // The same side again: a new game all the same.
    CGame::Step(0);
    MakeMissingGameView();
    StartAgainAs(1);
    EXPECT_EQ(MakeMissingGameView(), 1);
    ExpectOneViewOver(Starts[1]);
}

TEST_F(ShellGameView, LeavesTheViewsThatOtherCodeMade)
{
    // Other code's view before the shell's: none is made, in this game or the next.
    CProjection::AddView();
    EXPECT_EQ(MakeMissingGameView(), 0);
    StartAgainAs(1);
    EXPECT_EQ(MakeMissingGameView(), 0);
    EXPECT_EQ(CProjection::GetViewCount(), 1);

    // Other code's view beside the shell's: the next game keeps both.
    ResetProjection();
    ASSERT_EQ(MakeMissingGameView(), 1);
    CProjection::AddView();
    StartAgainAs(0);
    EXPECT_EQ(MakeMissingGameView(), 0);
    EXPECT_EQ(CProjection::GetViewCount(), 2);
}

TEST_F(ShellGameView, StepsAsideOnceTheInterfaceMadeItsViews)
{
    ASSERT_EQ(MakeMissingGameView(), 1);
    // The interface follows the running game: its three views replace the shell's, and its main view looks at the
    // local side's start.
    SetInterfaceMode(CGame::GetState(), 0, 0);
    EXPECT_EQ(CProjection::GetViewCount(), 3);
    EXPECT_EQ(CProjection::GetCameraCount(), 3);
    EXPECT_EQ(MakeMissingGameView(), 0);
    CGame::Step(0);
    EXPECT_EQ(MakeMissingGameView(), 0);
    EXPECT_EQ(CProjection::GetViewCount(), 3);
    float x = 0.0f, y = 0.0f, distance = 0.0f, yaw = 0.0f, pitch = 0.0f;
    ASSERT_TRUE(CProjection::GetCameraView(x, y, distance, yaw, pitch, 0));
    EXPECT_NEAR(x, Starts[0].x, 1.0f);
    EXPECT_NEAR(y, Starts[0].y, 1.0f);
    DestroyGameViews();
    ReleaseCameraHolders();
    ResetInterfaceState();
}

// What the mission scripts ask of the views through the shell's interface service: the views by index, their camera
// entries by world slot and the world a camera shows.
TEST_F(ShellGameView, TheInterfaceServiceAnswersTheViewsAndTheirCameraEntries)
{
    CShellServices services;
    CInterfaceService& ui = InterfaceService();
    EXPECT_EQ(ui.GetInterfaceLayout(0), -1) << "no views before the interface makes them";
    EXPECT_EQ(ui.GetInterfaceLayoutEntry(0, -1), -1);
    SetInterfaceMode(CGame::GetState(), 0, 0);
    EXPECT_EQ(ui.GetInterfaceLayout(-1), CProjection::GetCurrentViewIndex());
    for (const int32_t view : {0, 1, 2})
        EXPECT_EQ(ui.GetInterfaceLayout(view), view);
    EXPECT_EQ(ui.GetInterfaceLayout(3), -1);
    const int32_t camera = ui.GetInterfaceLayoutEntry(0, -1);
    ASSERT_GE(camera, 0);
    EXPECT_EQ(ui.GetInterfaceLayoutEntry(0, 0), camera);
    EXPECT_EQ(ui.GetCameraWorldSlot(camera), 0);
    EXPECT_EQ(ui.GetInterfaceLayoutEntry(0, 2), -1) << "no world in slot 2";
    EXPECT_EQ(ui.GetInterfaceLayoutEntry(3, -1), -1);
    EXPECT_EQ(ui.GetCameraWorldSlot(-1), -1);
    DestroyGameViews();
    ReleaseCameraHolders();
    ResetInterfaceState();
}

} // namespace
} // namespace demoskirmish
