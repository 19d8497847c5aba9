// The mission natives that read and set the host's own state (numbers, timers, players, time, units by cell, the
// world's rectangle, the camera, the campaign event) and the goal natives without text.
#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/mission/MissionHumanPlayer.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "tests/support/FakeMissionInterface.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace missiontest
{
namespace
{

using Reports = std::vector<std::string>;

// The script class under which CallNative looks up each native in these tests.
constexpr const char* Mission = "ScriptMission";

// Builds the line a native is expected to report for a call on this host, with null standing for a
// call without one.
std::string Report(const CAIW* host, const std::string& call)
{
    char object[16];
    std::snprintf(object, sizeof object, "%08X", static_cast<uint32_t>(Handle(const_cast<CAIW*>(host))));
    // A null host is always written as eight zeros, whatever was formatted above.
    return "\nError in script -> (" + std::string(host != nullptr ? object : "00000000") + ")->" + call;
}

// Each test calls natives on the host of world 0 through its handle word and then checks three
// things: the answer, the report lines, and what the fake interface recorded. Calls without a host
// pass a literal 0 in place of the handle.
class MissionStateNatives : public MissionHost
{
protected:
    MissionStateNatives()
    {
        host = world->m_script;
        handle = static_cast<uint32_t>(Handle(host));
    }

    // Side 0 played by the human player's controller in world 0, the world past its first ticks.
    CPlayer* AddHumanSide()
    {
        CGamePlayer* side = CreateGamePlayer(0, 0, 0, 1, 1, 0, u"human");
        EXPECT_NE(side, nullptr);
        // The goal natives look for the side that the human player's controller plays, so a side
        // without this controller would not be found.
        CreateLocalController(side, 0);
        world->m_tickCount = 100;
        return side->GetPlayer(0);
    }

    CAIW* host = nullptr;
    uint32_t handle = 0;
    // The tests take the lines after each call, or after a group of calls, so a later check sees
    // only what was reported since.
    ScriptReportCollector reports;
    testsupport::FakeMissionInterface ui;
};

TEST_F(MissionStateNatives, SetTimerStoresPeriodsAndRefusesBadTimersAndPeriods)
{
    struct Case
    {
        int32_t timer;
        int32_t period;
        int32_t stored; // what the timer holds afterwards when the call is not reported
        bool reported;
    };
    // Period 0 switches the timer off and is stored as TimerOff, not as 0. Timers 3 and 7 are
    // accepted while 8 and -1 are out of range, and a negative period is refused even for a good
    // timer.
    const Case cases[] = {
        {3, 0, CAIW::TimerOff, false},
        {3, 45, 45, false},
        {7, 2147483647, 2147483647, false},
        {8, 10, 0, true},
        {-1, 10, 0, true},
        {0, -5, 0, true},
    };
    for (const Case& c : cases)
    {
        // Each timer gets a value of its own before the call, 105 for timer 5 for example, so a
        // write to a wrong timer cannot go unseen.
        for (int32_t timer = 0; timer < CAIW::TimerCount; ++timer)
            host->SetTimer(timer, 100 + timer);
        CallNative(Mission, "SetTimer", "int,int",
                   {handle, static_cast<uint32_t>(c.timer), static_cast<uint32_t>(c.period)});
        const std::string call = "SetTimer(" + std::to_string(c.timer) + "," + std::to_string(c.period) + ")";
        EXPECT_EQ(reports.Take(), c.reported ? Reports{Report(host, call)} : Reports{}) << call;
        for (int32_t timer = 0; timer < CAIW::TimerCount; ++timer)
        {
            // Only the addressed timer may change, and only when the call was accepted. After
            // SetTimer(3,45), timer 3 holds 45 and timer 4 still holds 104. After SetTimer(0,-5),
            // timer 0 still holds 100.
            const int32_t want = !c.reported && timer == c.timer ? c.stored : 100 + timer;
            EXPECT_EQ(host->GetTimer(timer), want) << call << " timer " << timer;
        }
    }
    CallNative(Mission, "SetTimer", "int,int", {0, 1, 10});
    EXPECT_EQ(reports.Take(), Reports{Report(nullptr, "SetTimer(1,10)")});
}

TEST_F(MissionStateNatives, NumbersTimeAndRectangleOfTheHostWorld)
{
    // The second world goes into slot 2 while slot 1 stays empty, so the world number must come
    // from the slot and not from counting worlds.
    ASSERT_EQ(AddWorld(MakeWorld("W2", 128, 64, 192, 192), 2), 1);
    CAIW* third = CGame::GetWorld(2)->m_script;
    const uint32_t thirdHandle = static_cast<uint32_t>(Handle(third));
    CGame::GetWorld(2)->m_tickCount = 321;
    // A mission no campaign started has number -1.
    EXPECT_EQ(static_cast<int32_t>(CallNative(Mission, "GetMissionNum", "", {handle})), -1);
    third->m_nMissionNum = 6;
    EXPECT_EQ(CallNative(Mission, "GetMissionNum", "", {thirdHandle}), 6u);
    EXPECT_EQ(CallNative(Mission, "GetWorldNum", "", {handle}), 0u);
    EXPECT_EQ(CallNative(Mission, "GetWorldNum", "", {thirdHandle}), 2u);
    EXPECT_EQ(CallNative(Mission, "GetMissionTime", "", {thirdHandle}), 321u);
    // The rectangle does not start at 0, so the edges cannot be mistaken for a width or a height.
    const std::vector<std::pair<const char*, uint32_t>> edges = {
        {"GetLeft", 128}, {"GetTop", 64}, {"GetRight", 192}, {"GetBottom", 192}};
    for (const auto& [name, value] : edges)
        EXPECT_EQ(CallNative(Mission, name, "", {thirdHandle}), value) << name;
    EXPECT_TRUE(reports.Take().empty());

    // A host outside the world table answers -1; a host without a world 0.
    std::unique_ptr<CW> outside(MakeWorld("outside", 0, 0, 64, 64));
    CAIW* loose = new CAIW(outside.get());
    EXPECT_EQ(static_cast<int32_t>(CallNative(Mission, "GetWorldNum", "", {static_cast<uint32_t>(Handle(loose))})), -1);
    // The test made this host itself and gives up its reference here, while the world is still
    // alive.
    loose->Release();
    CAIW* bare = new CAIW();
    EXPECT_EQ(CallNative(Mission, "GetWorldNum", "", {static_cast<uint32_t>(Handle(bare))}), 0u);
    bare->Release();

    // Without a host each reports and answers its failure value.
    const std::vector<std::pair<const char*, int32_t>> failures = {
        {"GetWorldNum", 0}, {"GetMissionNum", -1}, {"GetMissionTime", 0}, {"GetLeft", 0},
        {"GetTop", 0},      {"GetRight", 0},       {"GetBottom", 0}};
    for (const auto& [name, value] : failures)
    {
        EXPECT_EQ(static_cast<int32_t>(CallNative(Mission, name, "", {0})), value) << name;
        EXPECT_EQ(reports.Take(), Reports{Report(nullptr, std::string(name) + "()")});
    }
}

TEST_F(MissionStateNatives, GetPlayerAnswersTheTableEntryAndReportsBadNumbers)
{
    CGamePlayer* side = CreateGamePlayer(3, 3, 0, 2, 0, 0, u"three");
    ASSERT_NE(side, nullptr);
    CPlayer* player = side->GetPlayer(0);
    // Checks the table entry first, so that a wrong handle below points to the native and not to
    // the setup.
    ASSERT_EQ(host->GetPlayerEntry(3), player);
    EXPECT_EQ(CallNative(Mission, "GetPlayer", "int", {handle, 3}), CScriptHandles::Global().HandleOf(player));
    // No CPlayer of side 5 here: null, no report.
    EXPECT_EQ(CallNative(Mission, "GetPlayer", "int", {handle, 5}), 0u);
    EXPECT_TRUE(reports.Take().empty());
    // These are the nearest numbers outside the range 0 to 15. Both are reported, while an empty
    // entry inside the range is not.
    for (const int32_t number : {16, -1})
    {
        EXPECT_EQ(CallNative(Mission, "GetPlayer", "int", {handle, static_cast<uint32_t>(number)}), 0u);
        EXPECT_EQ(reports.Take(), Reports{Report(host, "GetPlayer(" + std::to_string(number) + ")")});
    }
    EXPECT_EQ(CallNative(Mission, "GetPlayer", "int", {0, 3}), 0u);
    EXPECT_EQ(reports.Take(), Reports{Report(nullptr, "GetPlayer(3)")});
}

TEST_F(MissionStateNatives, GetUnitTakesCellsInsideTheWorldRectangleOnLevelsZeroAndOne)
{
    // World 0 spans cells 0..63 both ways: right and bottom are outside, as is a level other than 0 and 1.
    struct Case
    {
        int32_t x, y;
        int32_t level; // -1: the member without a level
        bool reported;
    };
    // No unit stands on these cells, so each call answers 0 and only the report tells an accepted
    // cell from a refused one. Cell (63,63) is the last one inside, and the rows with 64 sit just
    // on the right or bottom edge.
    const Case cases[] = {
        {10, 10, -1, false}, {63, 63, -1, false}, {64, 10, -1, true}, {10, 64, -1, true}, {-1, 10, -1, true},
        {10, 10, 0, false},  {10, 10, 1, false},  {10, 10, 2, true},  {64, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        const auto x = static_cast<uint32_t>(c.x);
        const auto y = static_cast<uint32_t>(c.y);
        // The expected text grows with the member that is called: the level is added only for the
        // one that takes it.
        std::string call = "GetUnit(" + std::to_string(c.x) + "," + std::to_string(c.y);
        if (c.level == -1)
            EXPECT_EQ(CallNative(Mission, "GetUnit", "int,int", {handle, x, y}), 0u) << call;
        else
        {
            EXPECT_EQ(CallNative(Mission, "GetUnit", "int,int,int", {handle, x, y, static_cast<uint32_t>(c.level)}),
                      0u);
            call += "," + std::to_string(c.level);
        }
        call += ")";
        EXPECT_EQ(reports.Take(), c.reported ? Reports{Report(host, call)} : Reports{}) << call;
    }
    CallNative(Mission, "GetUnit", "int,int", {0, 1, 2});
    EXPECT_EQ(reports.Take(), Reports{Report(nullptr, "GetUnit(1,2)")});
}

TEST_F(MissionStateNatives, CallCameraSwitchesTheCurrentViewOnlyWhenItHasACameraEntry)
{
    // No view at all, then a view whose current entry is missing: nothing is switched.
    CallNative(Mission, "CallCamera", "", {handle});
    ui.currentView = 0;
    ui.currentSlot = 1;
    // Only slot 0 has a camera entry. The view exists in both of the calls that follow, so the
    // slot alone decides between no switch and a switch.
    ui.cameras = {4, -1, -1, -1};
    CallNative(Mission, "CallCamera", "", {handle});
    EXPECT_TRUE(ui.Switches().empty());
    // A current entry: the view goes to the host's world without force (the interface refuses worlds outside the
    // active-worlds mask and keeps a view that shows the world already).
    ui.currentSlot = 0;
    CallNative(Mission, "CallCamera", "", {handle});
    // The first number is the host's world and the second is the force flag, which is off.
    EXPECT_EQ(ui.Switches(), std::vector<std::string>{"SwitchToWorld 0 0"});
    EXPECT_TRUE(reports.Take().empty());
    CallNative(Mission, "CallCamera", "", {0});
    EXPECT_EQ(reports.Take(), Reports{Report(nullptr, "CallCamera()")});
    // Still one switch after the call without a host, so that call only reported.
    EXPECT_EQ(ui.Switches().size(), 1u);
}

TEST_F(MissionStateNatives, WithoutACampaignScriptTheCampaignEventIsSilent)
{
    // The call with a host and the one without are both silent here, unlike the other natives,
    // which report a missing host.
    CallNative(Mission, "SendCampaignEvent", "int,int", {handle, 1, 2});
    CallNative(Mission, "SendCampaignEvent", "int,int", {0, 1, 2});
    EXPECT_TRUE(reports.Take().empty());
}

TEST_F(MissionStateNatives, InterfaceWithoutWindowsHasOneViewWithAnEntryPerActiveWorld)
{
    ASSERT_EQ(AddWorld(MakeWorld("W2", 128, 0, 192, 64), 2), 1);
    CInterfaceService least;
    // The slot number -1 below means the current world, so one that is not in slot 0 is needed to
    // tell the two apart.
    CGame::SetCurrentWorld(CGame::GetWorld(2));
    // View -1 asks for the current view. There is only view 0, so -1 and 0 both give 0 and any
    // view after it gives -1.
    EXPECT_EQ(least.GetInterfaceLayout(-1), 0);
    EXPECT_EQ(least.GetInterfaceLayout(0), 0);
    EXPECT_EQ(least.GetInterfaceLayout(1), -1);
    EXPECT_EQ(least.GetInterfaceLayoutEntry(0, -1), 2);
    EXPECT_EQ(least.GetInterfaceLayoutEntry(0, 0), 0);
    EXPECT_EQ(least.GetInterfaceLayoutEntry(0, 1), -1) << "no world in slot 1";
    EXPECT_EQ(least.GetInterfaceLayoutEntry(1, 0), -1) << "no view 1";
    // The mask has one bit for each slot. 0x1 leaves only slot 0 active, so the world in slot 2 no
    // longer has an entry, not even when it is asked for as the current one.
    SetActiveWorldsMask(0x1);
    EXPECT_EQ(least.GetInterfaceLayoutEntry(0, 2), -1) << "slot 2 is not active";
    EXPECT_EQ(least.GetInterfaceLayoutEntry(0, -1), -1);
    // The current world is shared state, so it is cleared before the world it points to goes away
    // with the fixture.
    CGame::SetCurrentWorld(nullptr);
}

// ---- Goals ------------------------------------------------------------------------------------------------------

TEST_F(MissionStateNatives, GoalNativesReportWhenTheHumanPlayerHasNoSideInTheWorld)
{
    struct Native
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        // The call as the report shows it. The members with a third argument leave it out, so both
        // members of a name give the same text.
        const char* shown;
    };
    const std::vector<Native> natives = {
        {"EnableGoal", "int,int", {2, 1}, "EnableGoal(2,1)"},
        {"EnableGoal", "int,int,int", {2, 1, 0}, "EnableGoal(2,1)"},
        {"SetGoalState", "int,int", {2, 1}, "SetGoalState(2,1)"},
        {"SetGoalState", "int,int,int", {2, 1, 1}, "SetGoalState(2,1)"},
        {"GetGoalState", "int", {2}, "GetGoalState(2)"},
        {"IsGoalEnabled", "int", {2}, "IsGoalEnabled(2)"},
        {"GetNumberOfEnabledGoals", "", {}, "GetNumberOfEnabledGoals()"},
    };
    // A computer side in the world, and the human player's controller playing a side without a CPlayer here; then
    // no host at all.
    CGamePlayer* computer = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"computer");
    // Setting goal 2 makes the table three entries long, for goals 0 to 2. The check at the end
    // expects the same 3, which shows that no native touched this side.
    computer->GetPlayer(0)->SetGoalState(2, 1);
    CreateLocalController(nullptr, 0);
    // The first round has a host but no human side in its world, and the second has no host at
    // all. The answers are 0 in both, and only the object in the report differs.
    for (const uint32_t object : {handle, 0u})
    {
        for (const Native& native : natives)
        {
            // The object comes first among the argument words, followed by the native's own
            // arguments.
            std::vector<uint32_t> arguments{object};
            arguments.insert(arguments.end(), native.arguments.begin(), native.arguments.end());
            EXPECT_EQ(CallNative(Mission, native.name, native.parameters, arguments), 0u) << native.shown;
            EXPECT_EQ(reports.Take(), Reports{Report(object != 0 ? host : nullptr, native.shown)});
        }
    }
    EXPECT_EQ(FindMissionHumanPlayer(host), nullptr);
    EXPECT_EQ(computer->GetPlayer(0)->GetGoalsCount(), 3) << "other sides are never addressed";
    EXPECT_TRUE(ui.GoalChanges().empty());
}

TEST_F(MissionStateNatives, GoalNativesActOnTheHumanPlayersSide)
{
    CPlayer* human = AddHumanSide();
    ASSERT_NE(human, nullptr);
    // Makes sure that the natives will find this side. Without it, the calls below would only
    // write reports.
    ASSERT_EQ(FindMissionHumanPlayer(host), human);
    // Enabled without the list: the goal becomes current.
    CallNative(Mission, "EnableGoal", "int,int,int", {handle, 1, 1, 0});
    EXPECT_EQ(human->IsGoalEnabled(1), 1);
    EXPECT_EQ(human->GetCurrentGoal(), 1);
    // The member without a third argument lists the goal, so this change is announced. The current
    // goal stays goal 1.
    CallNative(Mission, "EnableGoal", "int,int", {handle, 3, 1});
    CallNative(Mission, "SetGoalState", "int,int", {handle, 3, 2});
    CallNative(Mission, "SetGoalState", "int,int,int", {handle, 1, 1, 0});
    // A state outside 0..2 changes nothing.
    CallNative(Mission, "SetGoalState", "int,int", {handle, 1, 3});
    EXPECT_EQ(CallNative(Mission, "GetGoalState", "int", {handle, 3}), 2u);
    EXPECT_EQ(CallNative(Mission, "GetGoalState", "int", {handle, 1}), 1u);
    EXPECT_EQ(CallNative(Mission, "IsGoalEnabled", "int", {handle, 1}), 1u);
    // Goals 1 and 3 are enabled. Goals 0 and 2 have entries in the table as well but do not count.
    EXPECT_EQ(CallNative(Mission, "GetNumberOfEnabledGoals", "", {handle}), 2u);
    // Goal 1,024 is beyond the table's reach: ignored, read as 0, the table unchanged.
    CallNative(Mission, "EnableGoal", "int,int", {handle, 1024, 1});
    EXPECT_EQ(CallNative(Mission, "IsGoalEnabled", "int", {handle, 1024}), 0u);
    // The word 0xFFFFFFFF is -1 as a signed number, so this asks below the table where the line
    // before asked beyond it.
    EXPECT_EQ(CallNative(Mission, "GetGoalState", "int", {handle, 0xFFFFFFFFu}), 0u);
    // The highest goal used is 3, so the table has the four entries 0 to 3. Asking for goal 1,024
    // did not make it longer.
    EXPECT_EQ(human->GetGoalsCount(), 4);
    EXPECT_EQ(human->GetCurrentGoal(), 1);
    EXPECT_TRUE(reports.Take().empty());
    // Listed: goal 1 enabled (quietly), goal 3 enabled (announced), its state, goal 1's state (quietly).
    EXPECT_EQ(ui.GoalChanges(), (std::vector<std::string>{"1, 0, 1", "3, 0, 1", "3, 2, 1", "1, 1, 1"}));
}

} // namespace
} // namespace missiontest
