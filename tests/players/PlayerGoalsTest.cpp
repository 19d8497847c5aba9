// The mission goals of a side: the table that grows to the goal numbers used, the current goal, and the goal list
// that the controller playing the side announces.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/TService.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"
#include "tests/support/FakeMissionInterface.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace playergoalstest
{
namespace
{

// Counts the goal lists the controller announces (each blinks the objectives button).
class AnnouncingInterface : public testsupport::FakeMissionInterface
{
public:
    void BlinkObjectivesButton(uint32_t) override { ++announced; }
    // Clear() leaves this count alone, so the tests compare running totals, not counts since the
    // last Clear().
    int32_t announced = 0;
};

// World 0 past its first ticks, side 0 played by the human player's controller.
class PlayerGoals : public GameFixture
{
protected:
    // The world comes first because the side and its controller are set up in it. Clearing the
    // interface last drops whatever the setup reported, so each test starts with an empty record
    // of goal changes.
    PlayerGoals()
    {
        AddWorlds(1);
        CGamePlayer* side = CreateGamePlayer(0, 0, 0, 1, 1, 0, u"human");
        player = side->GetPlayer(0);
        controller = CreateLocalController(side, 0);
        // Announcements start at tick 20, so 100 keeps the early quiet period out of tests that do
        // not set the tick themselves.
        CGame::GetWorld(0)->m_tickCount = 100;
        ui.Clear();
    }

    // Gives the goal's text for comparison with plain literals. A goal with no entry and an entry
    // with an empty text both come back as "".
    std::string Text(int32_t goal) const
    {
        const CPlayerGoal* entry = player->GetGoal(goal);
        std::string text;
        // The cast keeps one byte of each character, which is enough for the ASCII texts used
        // here.
        for (const char16_t* c = entry != nullptr ? entry->text.c_str() : u""; *c != 0; ++c)
            text += static_cast<char>(*c);
        return text;
    }

    AnnouncingInterface ui;
    CPlayer* player = nullptr;
    CLocalPlayer* controller = nullptr;
};

// Goal 3 on an empty table makes entries 0 to 3, so the count is 4 and the three lower entries are
// blank and disabled. A recorded change reads as number, state, enabled.
TEST_F(PlayerGoals, RegisteringGrowsTheTableAndMakesTheGoalCurrentWithoutEnablingIt)
{
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetCurrentGoal(), -1);
    player->RegisterGoal(3, CWStr(u"Hold the bridge"));
    // The size is checked before the loop because reading a state can grow the table itself and
    // would hide a wrong count.
    ASSERT_EQ(player->GetGoalsCount(), 4);
    for (int32_t goal = 0; goal < 3; ++goal)
    {
        EXPECT_EQ(Text(goal), "") << goal;
        EXPECT_EQ(player->GetGoalState(goal), 0) << goal;
        EXPECT_EQ(player->IsGoalEnabled(goal), 0) << goal;
    }
    EXPECT_EQ(Text(3), "Hold the bridge");
    EXPECT_EQ(player->IsGoalEnabled(3), 0);
    EXPECT_EQ(player->GetCurrentGoal(), 3);
    EXPECT_EQ(player->GetNumberOfEnabledGoals(), 0);
    // The interface hears of the change, but a goal that is not enabled sets off no announcement.
    EXPECT_EQ(ui.announced, 0);
    EXPECT_EQ(ui.GoalChanges(), std::vector<std::string>{"3, 0, 0"});
    // A reader grows the table as well: goal 5 read on four entries leaves six.
    EXPECT_EQ(player->GetGoalState(5), 0);
    EXPECT_EQ(player->GetGoalsCount(), 6);
}

// Goal 1 is registered, enabled and given state 2 first, so a call that wrongly took effect would
// show in the table size, the current goal or the recorded changes.
TEST_F(PlayerGoals, NumbersOutsideTheTablesReachAreIgnoredAndReadAsZero)
{
    player->RegisterGoal(1, CWStr(u"One"));
    player->EnableGoal(1, 1);
    player->SetGoalState(1, 2);
    ui.Clear();
    // Setting up goal 1 has already announced the list, so the count is compared with this value,
    // not with zero.
    const int32_t announced = ui.announced;
    // Readers are in the list too, since they also grow the table for numbers in reach.
    // EnableGoalEx hands back its third argument even when the goal number is ignored.
    const std::vector<std::function<void(int32_t)>> operations = {
        [&](int32_t n) { player->RegisterGoal(n, CWStr(u"far")); },
        [&](int32_t n) { player->EnableGoal(n, 1); },
        [&](int32_t n) { EXPECT_EQ(player->EnableGoalEx(n, 1, 1), 1); },
        [&](int32_t n) { player->SetGoalState(n, 1); },
        [&](int32_t n) { player->SetGoalStateEx(n, 1, 1); },
        [&](int32_t n) { EXPECT_EQ(player->GetGoalState(n), 0); },
        [&](int32_t n) { EXPECT_EQ(player->IsGoalEnabled(n), 0); },
    };
    for (const int32_t number : {-1, -7, 1024, 2000000000})
    {
        for (const auto& operation : operations)
            operation(number);
        EXPECT_EQ(player->GetGoalsCount(), 2) << number;
        EXPECT_EQ(player->GetCurrentGoal(), 1) << number;
    }
    EXPECT_EQ(ui.announced, announced);
    EXPECT_TRUE(ui.GoalChanges().empty());
    // The last number in reach is taken.
    player->SetGoalState(CPlayer::MaxGoalNumber, 1);
    EXPECT_EQ(player->GetGoalsCount(), CPlayer::MaxGoalNumber + 1);
    // Setting a state is enough to make a goal current, although this one was never enabled.
    EXPECT_EQ(player->GetCurrentGoal(), CPlayer::MaxGoalNumber);
}

// The steps share one player and build on each other, so their order matters and the announced
// column is a running total.
TEST_F(PlayerGoals, TheListIsAnnouncedWhenAGoalTurnsOnOrAnEnabledGoalChangesState)
{
    struct Step
    {
        const char* what;
        std::function<void()> run;
        int32_t announced; // announcements so far
        int32_t current;   // the current goal afterwards
    };
    // Enabling a goal that is already on announces nothing, and disabling goal 2 leaves goal 1
    // current. Goal 4 becomes current without an announcement because its last argument is 0. Its
    // later change to state 2 announces the list, since the goal is enabled by then. In the last
    // step 5 counts as a request for the list just as 1 would, and it is also the value returned.
    const std::vector<Step> steps = {
        {"enable 2", [&] { player->EnableGoal(2, 1); }, 1, 2},
        {"enable 2 again", [&] { player->EnableGoal(2, 1); }, 1, 2},
        {"state of disabled 1", [&] { player->SetGoalState(1, 2); }, 1, 1},
        {"disable 2", [&] { player->EnableGoal(2, 0); }, 1, 1},
        {"state 3 of 1", [&] { player->SetGoalState(1, 3); }, 1, 1},
        {"enable 4 without the list", [&] { EXPECT_EQ(player->EnableGoalEx(4, 1, 0), 0); }, 1, 4},
        {"state of enabled 4 without the list", [&] { player->SetGoalStateEx(4, 1, 0); }, 1, 4},
        {"state of enabled 4", [&] { player->SetGoalState(4, 2); }, 2, 4},
        {"enable 2 with the list", [&] { EXPECT_EQ(player->EnableGoalEx(2, 1, 5), 5); }, 3, 2},
    };
    for (const Step& step : steps)
    {
        step.run();
        EXPECT_EQ(ui.announced, step.announced) << step.what;
        EXPECT_EQ(player->GetCurrentGoal(), step.current) << step.what;
    }
    // State 3 was not taken: goal 1 keeps the 2 set two steps earlier.
    EXPECT_EQ(player->GetGoalState(1), 2);
    EXPECT_EQ(player->IsGoalEnabled(2), 1);
    // Goals 2 and 4 are on at the end; goal 1 only had its state set.
    EXPECT_EQ(player->GetNumberOfEnabledGoals(), 2);
}

TEST_F(PlayerGoals, OnlyTheControllerPlayingTheSideAnnouncesAndNotInTheFirstTicks)
{
    // The mission's first ticks: the goals change quietly.
    CGame::GetWorld(0)->m_tickCount = 19;
    player->EnableGoal(0, 1);
    EXPECT_EQ(ui.announced, 0);
    // The early ticks hold back the announcement only; the change itself still reaches the
    // interface.
    EXPECT_EQ(ui.GoalChanges(), std::vector<std::string>{"0, 0, 1"});
    CGame::GetWorld(0)->m_tickCount = 20;
    player->SetGoalState(0, 1);
    EXPECT_EQ(ui.announced, 1);

    // A side no controller plays keeps its goals to itself.
    CGamePlayer* computer = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"computer");
    CPlayer* other = computer->GetPlayer(0);
    ui.Clear();
    other->EnableGoal(0, 1);
    other->SetGoalState(0, 2);
    EXPECT_EQ(other->GetGoalState(0), 2);
    // Still the one announcement made for side 0, as Clear() does not reset the count.
    EXPECT_EQ(ui.announced, 1);
    EXPECT_TRUE(ui.GoalChanges().empty());

    // Once the controller plays the other side, the first is quiet.
    controller->SetPlayer(other, 1);
    // Cleared after the switch, so that the record holds only the two calls below.
    ui.Clear();
    player->SetGoalState(0, 2);
    other->SetGoalState(0, 1);
    // Both sides changed goal 0, but only the side now played is reported: goal 0 in state 1,
    // enabled.
    EXPECT_EQ(ui.GoalChanges(), std::vector<std::string>{"0, 1, 1"});
    EXPECT_EQ(ui.announced, 2);
}

TEST_F(PlayerGoals, WithoutAnInterfaceGoalsAndConsoleTextsAreTraceLines)
{
    testsupport::TraceLogCapture log;
    {
        // The interface's own bodies, not the fake.
        CInterfaceService least;
        // Install returns the service that was in place. It has to be put back before the block
        // ends, because the local service is destroyed there.
        auto* previous = TService<CInterfaceService>::Install(&least);
        player->RegisterGoal(2, CWStr(u"Two"));
        player->EnableGoal(2, 1);
        controller->SetConsoleText(CWStr(u"Pinned words"));
        controller->SetConsoleText2(CGame::GetWorld(0), CWStr(u"Line words"));
        // An empty text leaves no trace line, which is why four lines are expected from five
        // calls.
        controller->SetConsoleText(CWStr());
        TService<CInterfaceService>::Install(previous);
    }
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
    {
        // Other trace lines may be captured as well, so only those with these two prefixes are
        // compared.
        if (line.starts_with("UI console text") || line.starts_with("UI goal"))
            lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"UI goal 2: state 0, enabled 0", "UI goal 2: state 0, enabled 1",
                                               "UI console text: Pinned words", "UI console text: Line words"}));
}

} // namespace
} // namespace playergoalstest
