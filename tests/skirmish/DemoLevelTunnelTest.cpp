// The development data's demo level carries a short tunnel that the level editor's tunnel digging goes on from.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "tests/skirmish/DemoSkirmishFixture.h"
#include "world/CellLayers.h"
#include "world/WorldConsoleCommands.h"

#include <gtest/gtest.h>

namespace demoskirmish
{
namespace
{

bool IsDug(int32_t x, int32_t y)
{
    return (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::TunnelDug) != 0;
}

TEST_F(DemoSkirmish, TheDemoLevelsTunnelStubIsDugAndTheEditorDigsOnFromIt)
{
    CGame::CloseGame();
    CGame::WriteState(CGame::StateStartUp);
    ResetCellLayersForTests();
    const uint32_t seed = 1;
    ASSERT_EQ(StartMissionAsSide("Demo", 0, &seed), 1);
    // Columns 30 to 33 of rows 60 and 61, and nothing around them.
    for (int32_t y = 59; y <= 62; ++y)
    {
        for (int32_t x = 29; x <= 35; ++x)
            EXPECT_EQ(IsDug(x, y), x >= 30 && x <= 33 && y >= 60 && y <= 61) << x << ", " << y;
    }
    EXPECT_EQ(CellLayers().tunnelHeight[CellIndex(31, 60)], CCellLayers::TunnelUndugHeight - CCellLayers::TunnelDepth);
    // The editor's command digs a line on from the stub's eastern end; a game never digs this way.
    EXPECT_EQ(ConsoleDigTunnel("34, 60 38, 60"), -2);
    EXPECT_FALSE(IsDug(34, 60));
    const int32_t state = g_nGameState.load();
    g_nGameState = GameStateEditor;
    EXPECT_EQ(ConsoleDigTunnel("34, 60 38, 60"), 1);
    g_nGameState = state;
    for (int32_t x = 34; x <= 38; ++x)
        EXPECT_TRUE(IsDug(x, 60)) << x;
}

} // namespace
} // namespace demoskirmish
