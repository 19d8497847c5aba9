/*
 * Feeds platform events straight into the main window and checks what they leave behind: the run
 * signal of the game thread, the quit request and the mouse point. The focus cases first write the
 * game state, the switch and any earlier pause, then send a focus loss followed by a return,
 * reading the run signal after each. The other tests need no game state and send their events to
 * the window as the fixture made it.
 */
#include "tests/app/ShellFixture.h"

namespace
{

// One row of the focus table. The last two fields are the pause expected after each event, which
// is the run signal negated.
struct FocusCase
{
    int32_t state;
    int32_t pauseWhenInactive;
    bool pausedBefore;
    bool pausedAfterLoss;
    bool pausedAfterReturn;
};

class FocusPause : public ShellFixture, public ::testing::WithParamInterface<FocusCase>
{
};

TEST_P(FocusPause, LosingFocusPausesOnlyAGameOnThisMachineWithTheSwitchSet)
{
    const FocusCase& c = GetParam();
    CGame::WriteState(c.state);
    WriteSwitch(Shell().pauseWhenInactive, c.pauseWhenInactive);
    // Stands for a pause the player asked for. It comes before the focus loss, so the window has
    // to tell it from a pause of its own and must not lift it on the return.
    if (c.pausedBefore)
        window.PauseGameThread(1);

    platform::Event event;
    event.type = platform::EventType::FocusLost;
    window.HandleEvent(event);
    EXPECT_EQ(!window.IsRunSignalled(), c.pausedAfterLoss);

    event.type = platform::EventType::FocusGained;
    window.HandleEvent(event);
    EXPECT_EQ(!window.IsRunSignalled(), c.pausedAfterReturn);
}

INSTANTIATE_TEST_SUITE_P(Cases, FocusPause,
                         ::testing::Values(FocusCase{CGame::StateSingle, 1, false, true, false},
                                           FocusCase{CGame::StateCampaign, 1, false, true, false},
                                           FocusCase{CGame::StateSingle, 0, false, false, false},
                                           FocusCase{CGame::StateNetwork, 1, false, false, false},
                                           FocusCase{CGame::StateEditor, 1, false, false, false},
                                           FocusCase{CGame::StateFrontEnd, 1, false, false, false},
                                           // A game the player paused stays paused when the focus returns.
                                           FocusCase{CGame::StateSingle, 1, true, true, true}),
                         [](const ::testing::TestParamInfo<FocusCase>& info)
                         {
                             // Test names must be unique within a suite. The first and the last
                             // case share state and switch, and only the "PausedBefore" suffix
                             // keeps them apart.
                             const FocusCase& c = info.param;
                             return "State" + std::to_string(c.state) + "Switch" + std::to_string(c.pauseWhenInactive) +
                                    (c.pausedBefore ? "PausedBefore" : "");
                         });

TEST_F(ShellFixture, CloseRequestSetsTheQuitCode)
{
    platform::Event event;
    event.type = platform::EventType::CloseRequested;
    window.HandleEvent(event);
    EXPECT_EQ(IsQuitRequested(), 1);
}

TEST_F(ShellFixture, TheMousePointFollowsTheMouseAndGoesWhenItLeavesTheWindow)
{
    int32_t x = 0;
    int32_t y = 0;
    platform::Event event;
    event.type = platform::EventType::MouseMove;
    event.x = 300;
    event.y = 200;
    window.HandleEvent(event);
    ASSERT_TRUE(window.GetMousePoint(x, y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);

    // A fresh event drops the 300, 200 of the move, so the point can only go because of the
    // event's type.
    event = platform::Event();
    event.type = platform::EventType::MouseLeft;
    window.HandleEvent(event);
    EXPECT_FALSE(window.GetMousePoint(x, y));

    // A button press sets the point too, with no move before it.
    event.type = platform::EventType::MouseButtonDown;
    event.x = 12;
    event.y = 34;
    window.HandleEvent(event);
    ASSERT_TRUE(window.GetMousePoint(x, y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
}

} // namespace
