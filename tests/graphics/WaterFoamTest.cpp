// The water's shore foam and small waves, rebuilt from the drawn world's heights.
#include "app/state/CGame.h"
#include "graphics/RenderSettings.h"
#include "graphics/camera/CViewStateHooks.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/terrain/WaterFoam.h"
#include "graphics/terrain/WaterSurface.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <set>
#include <thread>
#include <utility>

namespace graphicstest
{
namespace
{

// Rebuilds the shore foam texture and the small-wave records from cell heights and water levels,
// then checks them through the frame's pixels, WaterWaveCells and the device log. MakeWorld fills
// the global cell layers, and a rebuild call, WaterRebuildTextureFor or the world's own
// RebuildWater, turns them into texture and records. Two helpers stand apart from that path:
// MarkShoreCell is fed corner values directly, and SetTexels turns its grid into a set of
// coordinates. Settings, layers, current world and texture are all global, so the fixture saves or
// clears them around each test.
class WaterFoamTest : public RecordingGraphics
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        ResetCellLayersForTests();
        m_settings = WaterSettings();
        m_waterFoam = RenderSettings().waterFoam;
        RenderSettings().waterFoam = 1;
    }
    void TearDown() override
    {
        ReleaseWaterFoamTexture();
        ClearWaterWaveCells();
        CGame::SetCurrentWorld(nullptr);
        ResetCellLayersForTests();
        WaterSettings() = m_settings;
        RenderSettings().waterFoam = m_waterFoam;
        FrameSeedRandom(0);
    }
    // A blank world of w x h cells whose every vertex lies `depth` below the water (0: dry, at the surface).
    std::unique_ptr<CW> MakeWorld(int32_t w, int32_t h, int32_t depth)
    {
        auto world = std::make_unique<CW>();
        // Made at a size the world accepts, then cut to the rectangle asked for.
        EXPECT_EQ(testsupport::CreateBlankWorld(*world, 128, 128, 0, 0), 1);
        world->m_rect.right = w;
        world->m_rect.bottom = h;
        for (int32_t y = 0; y < h; ++y)
        {
            for (int32_t x = 0; x < w; ++x)
            {
                // The layers are reached without naming a world, so a second MakeWorld overwrites
                // the heights of the first.
                CellLayers().height[CellIndex(x, y)] = 1024;
                CellLayers().water[CellIndex(x, y)] = static_cast<uint16_t>(1024 + depth);
            }
        }
        return world;
    }
    static const CTextureFrame* FoamFrame()
    {
        return WaterFoamTexture() != nullptr ? WaterFoamTexture()->GetFrame(0) : nullptr;
    }

private:
    WaterSettingsState m_settings;
    int32_t m_waterFoam = 1;
};

TEST_F(WaterFoamTest, TheFoamTextureHasFourTexelsACellOfTheMapRoundedUpToAPowerOfTwo)
{
    // Four texels a cell, then rounded up: 100 cells need 400 texels and get 512, 20 need 80 and
    // get 128, while 64 and 16 hit a power of two exactly.
    const std::pair<int32_t, int32_t> cases[] = {{100, 512}, {64, 256}, {20, 128}, {16, 64}};
    for (const auto& [cells, texels] : cases)
    {
        const std::unique_ptr<CW> world = MakeWorld(cells, 20, 0);
        WaterRebuildTextureFor(world.get());
        ASSERT_NE(FoamFrame(), nullptr) << cells;
        EXPECT_EQ(FoamFrame()->m_width, texels) << cells;
        // The 20 rows need 80 texels and get 128 in every case, so each side is rounded by itself.
        EXPECT_EQ(FoamFrame()->m_height, 4 * 32) << cells;
    }
}

TEST_F(WaterFoamTest, OnlySubmergedCellsAmongSubmergedCellsMove)
{
    const std::unique_ptr<CW> world = MakeWorld(16, 16, 256);
    // A dry island at (8, 8).
    CellLayers().height[CellIndex(8, 8)] = 2048;
    WaterRebuildTextureFor(world.get());
    // Records are x-major with a fixed stride of 256, whatever the width of the world: cell (4, 4)
    // is record 1028.
    const auto amplitude = [](int32_t x, int32_t y) { return WaterWaveCells()[x * 256 + y].amplitude; };
    EXPECT_FLOAT_EQ(amplitude(4, 4), 0.05f);
    EXPECT_FLOAT_EQ(amplitude(12, 3), 0.05f);
    // The still cells are the four borders, the island and its neighbours. Cell (1, 5) lies one in
    // from the border and is submerged, yet must not move either.
    for (const auto& [x, y] : {std::pair{0, 5}, {15, 5}, {5, 0}, {5, 15}, {1, 5}, {8, 8}, {7, 7}, {9, 8}})
        EXPECT_EQ(amplitude(x, y), 0.0f) << x << "," << y;
    // The step of 37 samples different rows in each column. The unsigned cast makes a negative
    // phase fail as well as one above 255.
    for (int32_t i = 0; i < 16 * 256; i += 37)
        EXPECT_LT(static_cast<uint32_t>(WaterWaveCells()[i].edgePhase), 256u);
    // Foam rings the island; open water far from it has none.
    const CTextureFrame* frame = FoamFrame();
    ASSERT_NE(frame, nullptr);
    const uint32_t* pixels = frame->GetPixels();
    // Texel 33 is 8 x 4 + 1, inside the island's cell (8, 8); texel 12 below belongs to cell (3,
    // 3).
    EXPECT_GT(pixels[33 * frame->m_width + 33] & 0xFF, 0u);
    EXPECT_EQ(pixels[12 * frame->m_width + 12], 0u);
}

TEST_F(WaterFoamTest, FoamStrengthZeroStillBuildsTheTextureAndFoamOffBuildsNone)
{
    const std::unique_ptr<CW> world = MakeWorld(16, 16, 0);
    WaterSettings().foamStrength = 0;
    WaterRebuildTextureFor(world.get());
    ASSERT_NE(FoamFrame(), nullptr);
    RenderSettings().waterFoam = 0;
    // The texture of the first rebuild still exists here, so the null below shows that a rebuild
    // with foam off also drops an old texture.
    WaterRebuildTextureFor(world.get());
    EXPECT_EQ(WaterFoamTexture(), nullptr);
    // Without a world the texture goes too.
    RenderSettings().waterFoam = 1;
    // Builds the texture again first; otherwise the null left by the foam-off rebuild would
    // satisfy the last check.
    WaterRebuildTextureFor(world.get());
    WaterRebuildTextureFor(nullptr);
    EXPECT_EQ(WaterFoamTexture(), nullptr);
}

// Turns every non-zero texel into (column, row): with a row length of 8, index 11 becomes (3, 1).
std::set<std::pair<int32_t, int32_t>> SetTexels(const FoamGrid& grid)
{
    std::set<std::pair<int32_t, int32_t>> set;
    for (size_t i = 0; i < grid.texels.size(); ++i)
    {
        if (grid.texels[i] != 0.0f)
            set.insert({static_cast<int32_t>(i) % grid.rowLength, static_cast<int32_t>(i) / grid.rowLength});
    }
    return set;
}

TEST_F(WaterFoamTest, CrossingsOneTexelApartSetTheMidpointAndCrossingsFurtherApartAreJoined)
{
    // The grid is 8 x 8, wider than the four texels of a cell, so marks outside the cell would
    // show up in the set.
    FoamGrid near;
    near.rowLength = 8;
    near.texels.assign(64, 0.0f);
    // a under water, b and c dry: crossings at (1, 0) and (0, 1); their midpoint rounds to (0, 0).
    MarkShoreCell(0, 0, -1.0f, 2.0f, 2.0f, 2.0f, near);
    EXPECT_EQ(SetTexels(near), (std::set<std::pair<int32_t, int32_t>>{{1, 0}, {0, 1}, {0, 0}}));

    // Going from -1 to 0 reaches the water line only at the end of the edge, hence texel 3, the
    // cell's last; from -1 to 2 it is a third of the way, texel 1.
    FoamGrid far;
    far.rowLength = 8;
    far.texels.assign(64, 0.0f);
    // Crossings at (3, 0) and (0, 3): a line of touching texels joins them.
    MarkShoreCell(0, 0, -1.0f, 0.0f, 0.0f, 1.0f, far);
    const std::set<std::pair<int32_t, int32_t>> set = SetTexels(far);
    ASSERT_TRUE(set.count({3, 0}) == 1 && set.count({0, 3}) == 1);
    // Walks from one crossing over set texels, diagonal contact included. A texel is queued only
    // when newly inserted into `reached`, which ends the walk.
    std::set<std::pair<int32_t, int32_t>> reached = {{3, 0}};
    std::vector<std::pair<int32_t, int32_t>> open = {{3, 0}};
    while (!open.empty())
    {
        const auto [x, y] = open.back();
        open.pop_back();
        for (int32_t dy = -1; dy <= 1; ++dy)
        {
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const std::pair<int32_t, int32_t> next{x + dx, y + dy};
                if (set.count(next) != 0 && reached.insert(next).second)
                    open.push_back(next);
            }
        }
    }
    EXPECT_EQ(reached.count({0, 3}), 1u);
    for (const auto& [x, y] : set)
        EXPECT_TRUE(x <= 3 && y <= 3) << x << "," << y;
}

TEST_F(WaterFoamTest, ARecomputeOnTheGameThreadUploadsAtTheNextFrameStart)
{
    CTextureManager textures;
    CViewStateHooks hooks;
    // Declared after the hooks it points to, so it is destroyed before them.
    TServiceInstall<CRenderHooks> install(&hooks);
    std::unique_ptr<CW> world = MakeWorld(16, 16, 256);
    CGame::SetCurrentWorld(world.get());
    Device().ClearLog();
    std::thread game([&world] { world->RebuildWater(); });
    // Joining before the checks means the records are read only after the other thread has
    // finished writing them.
    game.join();
    // The records are there at once; the device has heard nothing yet.
    EXPECT_FLOAT_EQ(WaterWaveCells()[4 * 256 + 4].amplitude, 0.05f);
    // The streamed message is evaluated only on failure, so front() is not called on an empty log.
    EXPECT_TRUE(Device().Log().empty()) << Device().Log().front();
    EXPECT_EQ(WaterFoamTexture(), nullptr);
    ASSERT_EQ(GraphBeginFrame(0.0f, 0.0f, 0.0f, 0.0f, 0), 1);
    ASSERT_NE(FoamFrame(), nullptr);
    EXPECT_EQ(FoamFrame()->m_width, 64);
    EXPECT_GE(Device().CountLines("CreateTexture 64 64"), 1);
    // Released while the local texture manager and hooks still exist; TearDown runs after they are
    // destroyed.
    ReleaseWaterFoamTexture();
}

} // namespace
} // namespace graphicstest
