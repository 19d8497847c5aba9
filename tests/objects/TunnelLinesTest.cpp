// Tunnel lines: the first cell of a line, the planners' flags and the digging that the level editor does.
#include "app/state/GameFlowValues.h"
#include "objects/placement/TunnelLines.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"
#include "world/WorldConsoleCommands.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <vector>

using tunnellines::STunnelCell;

class TunnelLines : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_world = AddWorld(0);
        // Rock under the whole map but one dug cell, the stub every line starts beside.
        CCellLayers& layers = CellLayers();
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
        {
            layers.cellWord[i] &= ~CCellLayers::TunnelDug;
            layers.tunnelByte[i] = 64;
            layers.tunnelHeight[i] = CCellLayers::TunnelUndugHeight;
        }
        MakeDug(10, 20);
        m_world->RecomputeCellData(0, 0, 0);
    }
    static void MakeDug(int32_t x, int32_t y, uint8_t variant = 0)
    {
        CCellLayers& layers = CellLayers();
        layers.cellWord[CellIndex(x, y)] |= CCellLayers::TunnelDug;
        layers.tunnelByte[CellIndex(x, y)] = variant;
        layers.tunnelHeight[CellIndex(x, y)] = 2048;
    }
    static bool Dug(int32_t x, int32_t y)
    {
        return (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::TunnelDug) != 0;
    }
    static uint8_t Byte(int32_t x, int32_t y) { return CellLayers().tunnelByte[CellIndex(x, y)]; }
    static uint16_t Height(int32_t x, int32_t y) { return CellLayers().tunnelHeight[CellIndex(x, y)]; }

    CW* m_world = nullptr;
};

TEST_F(TunnelLines, ALineStartsOnlyBesideADugCellOnTheTunnelLevel)
{
    EXPECT_EQ(tunnellines::CanDigTunnelAt(11, 20, 1), 1);
    EXPECT_EQ(tunnellines::CanDigTunnelAt(10, 21, 1), 1);
    EXPECT_EQ(tunnellines::CanDigTunnelAt(11, 21, 1), 0); // diagonal only
    EXPECT_EQ(tunnellines::CanDigTunnelAt(13, 20, 1), 0);
    EXPECT_EQ(tunnellines::CanDigTunnelAt(11, 20, 0), 0);
    EXPECT_EQ(tunnellines::CanDigTunnelAt(10, 20, 1), 0); // dug already
    CellLayers().tunnelByte[CellIndex(11, 20)] = tunnellines::UndiggableByte;
    EXPECT_EQ(tunnellines::CanDigTunnelAt(11, 20, 1), 0);
}

TEST_F(TunnelLines, ThePlannersFlagUndugCellsUpToTheFirstUndiggableOne)
{
    std::vector<STunnelCell> list;
    // Off the tunnel level at either end: refused, nothing listed.
    EXPECT_EQ(tunnellines::PlanTunnelLineSimple(CShort3(11, 20, 0), CShort3(16, 20, 1), list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(tunnellines::PlanTunnelLine(CShort3(11, 20, 1), CShort3(16, 20, 0), list), 0);
    // A dug cell on the way is left; the walk stops at byte 65.
    MakeDug(13, 20, 7);
    CellLayers().tunnelByte[CellIndex(15, 20)] = tunnellines::UndiggableByte;
    ASSERT_EQ(tunnellines::PlanTunnelLineSimple(CShort3(11, 20, 1), CShort3(17, 20, 1), list), 1);
    std::vector<int32_t> flags;
    for (const STunnelCell& cell : list)
        flags.push_back(cell.dig);
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 1, 0, 1, 0, 0, 0}));
    // The two-wide line lists each cell with its side neighbour.
    ASSERT_EQ(tunnellines::PlanTunnelLine(CShort3(11, 30, 1), CShort3(14, 30, 1), list), 1);
    EXPECT_GT(list.size(), 4u);
}

TEST_F(TunnelLines, DiggingCrossesATunnelStopsBeforeRockAndLowersEachCellOnce)
{
    MakeDug(13, 20, 7);
    CellLayers().tunnelByte[CellIndex(18, 20)] = tunnellines::UndiggableByte;
    EXPECT_EQ(route::RegionAt(15, 20, 1, 0), nullptr);
    ASSERT_EQ(tunnellines::DigTunnelLineSimple(11, 20, 20, 20, 8), 1);
    for (int32_t x = 11; x <= 17; ++x)
    {
        EXPECT_TRUE(Dug(x, 20)) << x;
        EXPECT_EQ(Height(x, 20), 2048) << x;
    }
    EXPECT_FALSE(Dug(18, 20));
    EXPECT_FALSE(Dug(19, 20));
    // The crossed tunnel keeps its shape; the ends take the base variant, the inner cells base + index mod 4.
    EXPECT_EQ(Byte(13, 20), 7);
    EXPECT_EQ(Byte(11, 20), 8);
    EXPECT_EQ(Byte(12, 20), 8 + 1);
    EXPECT_EQ(Byte(14, 20), 8 + 3);
    EXPECT_EQ(Byte(15, 20), 8 + 0);
    // The tunnel level has regions along the line now.
    EXPECT_NE(route::RegionAt(15, 20, 1, 0), nullptr);
    // Again: nothing is lowered twice.
    ASSERT_EQ(tunnellines::DigTunnelLineSimple(11, 20, 17, 20, 8), 1);
    EXPECT_EQ(Height(12, 20), 2048);
    // Two wide: a row and the row beside it.
    ASSERT_EQ(tunnellines::DigTunnelLine(11, 40, 17, 40, 0), 1);
    int32_t dug = 0;
    for (int32_t y = 39; y <= 41; ++y)
        for (int32_t x = 11; x <= 17; ++x)
            dug += Dug(x, y) ? 1 : 0;
    EXPECT_GE(dug, 14);
}

TEST_F(TunnelLines, TheConsoleDigsOnlyInTheLevelEditor)
{
    EXPECT_EQ(ConsoleDigTunnel("11, 20"), -1);
    EXPECT_EQ(ConsoleDigTunnel("11, 20 14, 20"), -2);
    EXPECT_FALSE(Dug(12, 20));
    g_nGameState = GameStateEditor;
    EXPECT_EQ(ConsoleDigTunnel("11, 20 14, 20"), 1);
    EXPECT_TRUE(Dug(14, 20));
    EXPECT_EQ(ConsoleDigTunnel("10, 21 10, 25 1"), 1);
    EXPECT_TRUE(Dug(10, 25));
}
