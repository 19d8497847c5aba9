// The world's derived cell data: resetting it, deferring and applying terrain changes, the ground class.
#include "tests/world/TerrainFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using TerrainChange = TerrainWorldFixture;

TEST_F(TerrainChange, ResetDefersAndTheNextRecomputeAppliesBothLevels)
{
    CCellLayers& layers = CellLayers();
    layers.tunnelByte[CellIndex(20, 20)] = 10;
    layers.groundClass[CellIndex(30, 30)] = 0x1234;
    layers.flags[CellIndex(30, 30)] = 0xFF;
    layers.presenceMask[CellIndex(30, 30)] = 0xFF;
    layers.cellWord[CellIndex(30, 30)] = 0x7777;
    ASSERT_EQ(world->RecomputeCellData(0x80000003, 0, 0), 1);
    EXPECT_NE(world->m_dwFlags & CW::FlagTerrainDeferred, 0u);
    EXPECT_EQ(Word(20, 20), 0x80000u);
    EXPECT_EQ(layers.tunnelHeight[CellIndex(20, 20)], 2048);
    EXPECT_EQ(Word(30, 30), 0u);
    EXPECT_EQ(layers.groundClass[CellIndex(30, 30)], 0);
    EXPECT_EQ(layers.flags[CellIndex(30, 30)], 0);
    EXPECT_EQ(Word(0, 0), 0xFFu);
    EXPECT_EQ(Word(Side - 1, 30), 0xFFu);
    EXPECT_EQ(Word(30, Border - 1), 0xFFu);
    EXPECT_EQ(Word(30, Border), 0u);
    // Deferred: a change does nothing.
    EXPECT_EQ(world->ApplyTerrainChange(CInt4(0, 0, Side, Side), 0, 0, 0xFF00), 1);
    EXPECT_TRUE(shell.stages.empty());
    EXPECT_TRUE(render.Calls().empty());
    EXPECT_EQ(layers.terrainWordA[CellIndex(30, 30)], 0xFFFFFFFFu);

    ASSERT_EQ(world->RecomputeCellData(0, 0, 0x1000000), 1);
    EXPECT_EQ(world->m_dwFlags & CW::FlagTerrainDeferred, 0u);
    EXPECT_EQ(shell.stages, (std::vector<int32_t>{8, 9, 10, 11, 8, 9}));
    EXPECT_EQ(render.Calls(), (std::vector<std::string>{"WaterRebuildTexture", "TerrainResetRect 0 0 64 64 0",
                                                        "TerrainResetRect 0 0 64 64 1"}));
    EXPECT_NE(layers.terrainWordA[CellIndex(30, 30)], 0xFFFFFFFFu);
    EXPECT_EQ(Word(30, 30) & 0xF, terrain::TypeOpenGround);
    // The links changed, so the movement regions were built.
    EXPECT_GT(RegionList(0, 1, 1).GetSize(), 0);
}

TEST_F(TerrainChange, GroundClassSmoothsInnerCellsAndMarksTheEdges)
{
    CCellLayers& layers = CellLayers();
    // A hill of 300 at (30, 30) and a base height above the ground.
    SetHeight(30, 30, 2348);
    world->m_nBaseHeight = 2000;
    RecomputeAll();
    const auto cls = [&layers](int32_t x, int32_t y) { return layers.groundClass[CellIndex(x, y)] >> 12; };
    const auto level = [&layers](int32_t x, int32_t y) { return layers.groundClass[CellIndex(x, y)] & 0xFFF; };
    // The map's first two and last two rows and columns are edge cells of class 15 whatever their height.
    for (const auto& [x, y] : {std::pair{10, 1}, std::pair{1, 10}, std::pair{0, 0}, std::pair{10, Side - 2},
                               std::pair{Side - 2, 10}})
    {
        EXPECT_EQ(cls(x, y), 15) << x << ", " << y;
        EXPECT_EQ(level(x, y), (2048 + 640) >> 1);
    }
    // Flat ground 48 above the base: class 1 at its own height.
    EXPECT_EQ(cls(10, 10), 1);
    EXPECT_EQ(cls(2, 10), 1);
    EXPECT_EQ(level(10, 10), (2048 + 640) >> 1);
    // Under the hill the smoothed height lies below the cell's: class 3, lowered by at most 160.
    const int32_t h = (2048 * 3 + 2348) / 4;
    EXPECT_EQ(cls(30, 30), 3);
    EXPECT_EQ(level(30, 30), (std::max(h - 160, (21 * 2048 + 4 * h) / 25) + 640) >> 1);
    // A band or more below the base: class 1.
    world->m_nBaseHeight = 2300;
    ASSERT_EQ(world->ApplyTerrainChange(CInt4(30, 30, 31, 31), 0, 0, 0x200), 1);
    EXPECT_EQ(cls(30, 30), 1);
}

// A second smoothing of the same window answers from the first only while nothing it reads changed: after each change
// the classes equal those of a smoothing that starts afresh (a smaller window first, so nothing is carried over).
TEST_F(TerrainChange, GroundClassFollowsEveryInputBetweenTwoSmoothings)
{
    CCellLayers& layers = CellLayers();
    const CInt4 whole(0, 0, Side, Side);
    // A change of the objects only: the cell passes and the smoothing, not the tiles.
    const auto smooth = [this](const CInt4& rect)
    {
        ASSERT_EQ(world->ApplyTerrainChange(rect, 0, 0, 0x800), 1);
    };
    const struct
    {
        const char* change;
        std::function<void(CW&)> apply;
        bool changesClasses;
    } cases[] = {
        {"nothing", [](CW&) {}, false},
        {"base height", [](CW& w) { w.m_nBaseHeight = 2300; }, true},
        {"one corner", [](CW&) { SetHeight(20, 20, 2600); }, true},
        {"water under a water cell", [](CW&) { CellLayers().water[CellIndex(41, 40)] = 2400; }, true},
    };
    for (const auto& c : cases)
    {
        SetHeight(30, 30, 2348);
        SetHeight(20, 20, 2048);
        world->m_nBaseHeight = 2000;
        for (int32_t y = 40; y <= 41; ++y)
        {
            for (int32_t x = 40; x <= 41; ++x)
                layers.water[CellIndex(x, y)] = 2200;
        }
        RecomputeAll();
        ASSERT_TRUE(Type(40, 40) == 8 || Type(40, 40) == 9) << "the water makes (40, 40) a water cell";
        smooth(whole);
        const std::vector<uint16_t> before(std::begin(layers.groundClass), std::end(layers.groundClass));
        c.apply(*world);
        smooth(whole);
        const std::vector<uint16_t> again(std::begin(layers.groundClass), std::end(layers.groundClass));
        smooth(CInt4(10, 10, 12, 12));
        smooth(whole);
        const std::vector<uint16_t> fresh(std::begin(layers.groundClass), std::end(layers.groundClass));
        EXPECT_EQ(again, fresh) << c.change;
        EXPECT_EQ(again != before, c.changesClasses) << c.change;
    }
}
