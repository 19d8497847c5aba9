/*
 * Calls the world's cell setters and compares the raw words and bytes they leave in the cell
 * layers, along with the minimap redraws noted in the fixture's call log. The tests seed a layer
 * entry first, so that bits the setter must keep can be told from bits it writes. The log grows
 * over a test, so a check either takes its last entry, expects the whole list or clears it
 * beforehand. The final test needs no fixture and looks at a freshly made world instead.
 */
#include "tests/world/WorldFixture.h"

#include <string>
#include <vector>

namespace
{

using CellSetterTest = WorldFixture;

TEST_F(CellSetterTest, CellTypeReplacesTypeOnLevelZeroAndTheLevelBitAbove)
{
    struct Case
    {
        uint32_t before;
        uint32_t value;
        int32_t level;
        uint32_t after;
    };
    const Case cases[] = {
        {0xFFFFFFF0u, 5, 0, 0xFFFFFFF5u},    // bits 4-31 stay
        {0x12345678u, 0x1F, 0, 0x1234567Fu}, // only bits 0-3 of the value
        {0x00080000u, 2, 1, 0x00000000u},    // above 1 clears bit 19
        {0x00000003u, 1, 1, 0x00080003u},    // 0 or 1 sets it
        {0x00000000u, 0, 1, 0x00080000u},
    };
    for (const Case& c : cases)
    {
        // A reference into the layer, so the check below reads what the setter stored there.
        uint32_t& word = CellLayers().cellWord[CellIndex(70, 9)];
        word = c.before;
        world->SetCellType(c.value, 70, 9, c.level);
        EXPECT_EQ(word, c.after) << std::hex << c.before << " " << c.value << " " << c.level;
    }
    // The log holds a redraw for earlier cases too; the last one ends in 1, the level of the last
    // case.
    EXPECT_EQ(calls.Matching("MiniMapDrawCell").back(), "MiniMapDrawCell 1 70 9 1");
}

TEST_F(CellSetterTest, ResourceAmountsAreCappedAndFlagged)
{
    const std::pair<int32_t, uint8_t> cases[] = {{15, 0x8A}, {10, 0x8A}, {1, 0x81}, {0, 0}, {-3, 0}};
    for (const auto& [amount, stored] : cases)
    {
        // The seed has bits in both halves, so a result of 0 for the amounts 0 and -3 proves that
        // the whole byte was written. An amount of 15 is cut to 10 (0x0A) and gets bit 7, giving
        // 0x8A.
        CellLayers().resource[CellIndex(65, 1)] = 0x55;
        world->SetResource(amount, 65, 1);
        EXPECT_EQ(CellLayers().resource[CellIndex(65, 1)], stored) << amount;
    }
}

TEST_F(CellSetterTest, SurfaceKeepsItsFlagsAndReportsTheOldKind)
{
    uint8_t& surface = CellLayers().surface[CellIndex(80, 40)];
    surface = 0xFD; // flags 0xF8, kind 5
    world->SetCellSurface(2, 80, 40);
    EXPECT_EQ(surface, 0xFA);
    // Only the low three bits count: 0xFF gives kind 7, and 0xF8 | 7 is 0xFF. The kind differs
    // from the 2 set before, so a second redraw follows.
    world->SetCellSurface(0xFF, 80, 40);
    EXPECT_EQ(surface, 0xFF);
    EXPECT_EQ(calls.Matching("MiniMapDrawCell"),
              (std::vector<std::string>{"MiniMapDrawCell 8 80 40 0", "MiniMapDrawCell 8 80 40 0"}));
}

TEST_F(CellSetterTest, TheSameSurfaceKindAgainChangesNothingAndTellsNobody)
{
    struct Case
    {
        uint8_t before;
        uint8_t value;
    };
    // Kinds 2 and 3 carry resources; the value's bits above the kind are not written.
    const Case cases[] = {{0x00, 0x00}, {0xF8, 0x08}, {0x02, 0xFA}, {0x4B, 0x03}, {0x05, 0x05}};
    for (const Case& c : cases)
    {
        CCellLayers& layers = CellLayers();
        // The neighbours are filled as well, so that a change to resources around the cell would
        // show, not just one in the cell itself.
        for (int32_t y = 39; y <= 41; ++y)
        {
            for (int32_t x = 79; x <= 81; ++x)
            {
                layers.surface[CellIndex(x, y)] = c.before;
                layers.resource[CellIndex(x, y)] = 0x85;
            }
        }
        // Cleared for each case, so that the empty log below speaks for this call alone.
        calls.Clear();
        world->SetCellSurface(c.value, 80, 40);
        EXPECT_EQ(layers.surface[CellIndex(80, 40)], c.before) << int{c.before};
        for (int32_t y = 39; y <= 41; ++y)
        {
            for (int32_t x = 79; x <= 81; ++x)
                EXPECT_EQ(layers.resource[CellIndex(x, y)], 0x85) << int{c.before} << " " << x << "," << y;
        }
        EXPECT_TRUE(calls.Matching("MiniMapDrawCell").empty()) << int{c.before};
    }
}

TEST_F(CellSetterTest, MinimapHearsOnlyWhenItShowsTheCurrentWorld)
{
    world->SetHeight(-2, 70, 3);
    EXPECT_EQ(CellLayers().height[CellIndex(70, 3)], 0xFFFE);
    EXPECT_EQ(calls.Matching("MiniMapDrawCell"), (std::vector<std::string>{"MiniMapDrawCell 2 70 3 0"}));
    // The log must stay at one entry in both situations that follow: first only the current world
    // is another one, then the minimap's world is too.
    CW other;
    CGame::SetCurrentWorld(&other);
    world->SetHeight(100, 70, 3);
    MiniMapSetWorld(&other);
    world->SetResource(3, 70, 3);
    EXPECT_EQ(calls.Matching("MiniMapDrawCell").size(), 1u);
    // Both are pointed back at the fixture's world before the local one is destroyed at the end of
    // the test.
    CGame::SetCurrentWorld(world.get());
    MiniMapSetWorld(world.get());
}

TEST(WorldTest, NewWorldHasTheDefaults)
{
    CW world;
    EXPECT_EQ(world.m_dwFlags, 0x80001038u);
    EXPECT_EQ(world.m_nBaseHeight, 2048);
    EXPECT_EQ(world.m_nShadeStep, 16);
    EXPECT_EQ(world.m_nBorder, 16);
    EXPECT_EQ(world.m_nWorldParam1, 2u);
    EXPECT_EQ(world.m_nWorldParam2, 5u);
    EXPECT_EQ(world.m_byMaxResources, 10);
    EXPECT_EQ(world.m_nSRGS, 400);
    EXPECT_EQ(world.m_anSRGS[0], 57);
    EXPECT_EQ(world.m_anSRGS[6], 400);
    EXPECT_FLOAT_EQ(world.m_fSMPR, 0.4f);
    EXPECT_EQ(world.m_bHasResources, 1);
    EXPECT_EQ(world.m_nCommandCounter, 1);
    // The weather member must refer back to the very world that contains it.
    EXPECT_EQ(world.m_weather.GetWorld(), &world);
    ASSERT_NE(world.m_script, nullptr);
}

} // namespace
