// The designers' console entries: the reloads of the mission, campaign and every script module, and the switch that
// lifts the missions' game rectangles.
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CInt4.h"
#include "core/ConsoleNames.h"
#include "script/natives/ScriptConsoleCommands.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "world/MiniMap.h"
#include "world/MiniMapState.h"

#include <gtest/gtest.h>

namespace missiontest
{
namespace
{

using MissionConsole = MissionHost;

TEST_F(MissionConsole, ReloadsAnswerZeroWithoutTheirScriptOrAChangedFile)
{
    // No current world, and a current world whose host runs no script.
    CGame::SetCurrentWorld(nullptr);
    EXPECT_EQ(ReloadMissionScriptCommand(), 0);
    CGame::SetCurrentWorld(world);
    ASSERT_NE(world->m_script, nullptr);
    ASSERT_EQ(world->m_script->GetScriptInstance(), nullptr);
    EXPECT_EQ(ReloadMissionScriptCommand(), 0);
    CGame::SetCurrentWorld(nullptr);
    EXPECT_EQ(ReloadCampaignScriptCommand(), 0);
    // The probe module has no file that changed.
    EXPECT_EQ(ReloadAllScriptsCommand(), 0);
}

TEST_F(MissionConsole, TheSwitchLiftsTheGameRectangleForItsReadersAndLeavesItAsItWas)
{
    ASSERT_EQ(CAIW::NoGameRectSwitch(), 0);
    CAIW* host = world->m_script;
    host->m_rcGame = CInt4(10, 12, 30, 40);
    MiniMapSetWorld(world);
    for (const int32_t lifted : {0, 1, 0})
    {
        CAIW::NoGameRectSwitch() = lifted;
        const CInt4 expected = lifted != 0 ? CInt4() : CInt4(10, 12, 30, 40);
        EXPECT_EQ(host->GetGameRect(), expected) << lifted;
        EXPECT_EQ(MiniMapTakeGameRect(), expected) << lifted;
        EXPECT_EQ(host->m_rcGame, CInt4(10, 12, 30, 40));
    }
    CAIW::NoGameRectSwitch() = 0;
    MiniMapClearWorld();
}

TEST_F(MissionConsole, TheEntriesAreRegisteredUnderTheirNamesAndClosedToScripts)
{
    CConsole console;
    CConsole::SetInstance(&console);
    RegisterScriptConsoleCommands();
    for (const char* name : {ConsoleNames::MissionReloadScript, ConsoleNames::CampaignReloadScript,
                             ConsoleNames::ScriptReloadAll, ConsoleNames::MissionNoGameRect})
        EXPECT_GE(console.FindEntry(name), 0) << name;
    // A level script's line is refused; a typed line sets the switch, which keeps to 0..1.
    console.ExecuteLine("Mission.NoGameRect 1", 0, 0, true);
    EXPECT_EQ(CAIW::NoGameRectSwitch(), 0);
    console.ExecuteLine("Mission.NoGameRect 1", 0, 0);
    EXPECT_EQ(CAIW::NoGameRectSwitch(), 1);
    console.ExecuteLine("Mission.NoGameRect 7", 0, 0);
    EXPECT_LE(CAIW::NoGameRectSwitch(), 1);
    console.ExecuteLine("Mission.NoGameRect 0", 0, 0);
    EXPECT_EQ(CAIW::NoGameRectSwitch(), 0);
    CAIW::NoGameRectSwitch() = 0;
    CConsole::SetInstance(nullptr);
}

} // namespace
} // namespace missiontest
