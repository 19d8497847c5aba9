// The end of a mission (EndMission and the campaign step that closes its world) and custom events raised for every
// world.
#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "script/mission/CAIW.h"
#include "script/mission/MissionNatives.h"
#include "script/natives/CampaignNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace missiontest
{
namespace
{

// Reports are collected per test: the member is built after the base fixture, so only errors
// raised once the world and module stand are kept.
class MissionEnd : public MissionHost
{
protected:
    ScriptReportCollector reports;
};

TEST_F(MissionEnd, EndMissionClosesTheWorldOnTheNextCampaignStep)
{
    CGamePlayer* side = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"one");
    ASSERT_NE(side->GetPlayer(0), nullptr);
    // The probe host replaces the world's own, which is released, so the handle below must be
    // taken after this swap.
    CAIW* host = GiveProbeHost(world);
    host->m_nMissionNum = 4;
    const uint32_t handle = static_cast<uint32_t>(Handle(host));
    // The native only records a request: the world stays in slot 0 until the campaign step runs.
    CallNative("ScriptMission", "EndMission", "int", {handle, 0});
    EXPECT_EQ(host->m_nMissionResult, 0);
    EXPECT_EQ(GetWorldEndRequests(), 1u);
    ASSERT_EQ(CGame::GetWorld(0), world);

    // Emptied so that the calls matched below come from the closing step alone.
    calls.Clear();
    testsupport::TraceLogCapture log;
    CampaignScriptStep(0);
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(GetWorldEndRequests(), 0u);
    EXPECT_EQ(calls.Matching("CPlayer::CancelBuildingProductions"),
              std::vector<std::string>{"CPlayer::CancelBuildingProductions 1"});
    // The host heard event 19 before its world went.
    EXPECT_EQ(calls.Matching("CAIW::DetachPlayers"), std::vector<std::string>{"CAIW::DetachPlayers W0"});
    // The host went with its world, so its mission number 4 and result 0 are checked through the
    // trace line.
    const std::vector<std::string> lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Mission ended: world 0, mission 4, result 0"), lines.end());
    // A second step finds nothing more to close.
    calls.Clear();
    CampaignScriptStep(0);
    EXPECT_TRUE(calls.Matching("CPlayer::CancelBuildingProductions").empty());
}

TEST_F(MissionEnd, AnEndForNoHostOrAWorldOutsideTheTableChangesNothing)
{
    CallNative("ScriptMission", "EndMission", "int", {0, 2});
    EXPECT_EQ(reports.Take(), std::vector<std::string>{"\nError in script -> (00000000)->EndMission(2)"});
    // Built but never added to the world table, so the test keeps ownership and the request must
    // not be counted.
    std::unique_ptr<CW> outside(MakeWorld("outside", 200, 0, 264, 64));
    RequestWorldEnd(outside.get());
    RequestWorldEnd(nullptr);
    EXPECT_EQ(GetWorldEndRequests(), 0u);
    CampaignScriptStep(0);
    EXPECT_EQ(CGame::GetWorld(0), world);
}

TEST_F(MissionEnd, CustomEventsReachTheHostOfEveryWorldInTableOrder)
{
    // Slot 1 stays empty, so the event has to pass over a gap to reach slot 2.
    ASSERT_EQ(AddWorld(MakeWorld("W2", 128, 0, 192, 64), 2), 1);
    CAIW* first = GiveProbeHost(world);
    CAIW* third = GiveProbeHost(CGame::GetWorld(2));
    for (CAIW* host : {first, third})
        ClearProbeLog(host->GetScriptInstance());
    g_nGameTick = 12;
    // A sleep set on this script must not keep the event from its host.
    third->GetScriptInstance()->SetScriptSleep(2);
    // Custom event n reaches the script as event 29 + n, so 8 arrives as 37; 9 and -1 are out of
    // range and leave neither a log entry nor a trace line.
    for (uint32_t n : {8u, 9u, 0xFFFFFFFFu})
        CallNative("ScriptGlobal", "RaiseCustomEvent", "int,int,int,int,int", {n, 5, 6, 7, 8});
    for (CAIW* host : {first, third})
        EXPECT_EQ(ProbeLog(host->GetScriptInstance()), (Log{37, 5, 6, 7, 8}));
    // Here d is the world's slot and t the game tick; the order of the lines shows the table
    // order.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"AIW::SCE: 8, 5, 6, d=0, t=12\n", "AIW::SCE: 8, 5, 6, d=2, t=12\n"}));
}

} // namespace
} // namespace missiontest
