// The weather and surface-box passes of a surface view on hand-made cells: the drop store that follows the visible
// rectangle, rain streaks and snowflakes under the clouds, and the translucent boxes where the walkable surface leaves
// the ground, with their pick.
#include "graphics/RenderSettings.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/terrain/SurfaceBoxes.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/WeatherDrops.h"
#include "tests/graphics/TerrainQuadsFixture.h"

#include <algorithm>
#include <set>
#include <vector>

namespace weathertest
{
namespace
{

// One recorded draw call. The vertices are copied out of the driver's argument, fogged tells which
// of the two entries was called, and batch stays 0 for the unfogged one, which has none.
struct Triangle
{
    bool fogged;
    int32_t batch;
    GraphTriangleVertex v[3];
};
// The driver hooks in SetUp are lambdas without captures, so they can write only to namespace
// variables like these, not to fixture members.
std::vector<Triangle> g_triangles;
int32_t g_texturing = 1;
int32_t g_blending = 0;

// The 4 x 4 vertex view of the quads fixture (cells 0..2 each way), seen by view 0 straight from above: a point
// (x, y, z) lands on pixel (100 x + 50, 100 y + 50) at depth z. Rain or snow clouds as each test makes them.
class WeatherPasses : public graphicstest::TerrainQuadsFixture
{
protected:
    void SetUp() override
    {
        TerrainQuadsFixture::SetUp();
        m_light = GetLightState();
        m_rate = PublishedFrameRate();
        GraphDriver.GraphDrawTriangleRGBA = [](const GraphTriangleVertex* c)
        {
            g_triangles.push_back({false, 0, {c[0], c[1], c[2]}});
        };
        GraphDriver.GraphDrawTriangleRGBAFog = [](const GraphTriangleVertex* c, int32_t batch)
        {
            g_triangles.push_back({true, batch, {c[0], c[1], c[2]}});
        };
        GraphDriver.GraphTextureEnable = [](int32_t on)
        {
            g_texturing = on;
        };
        GraphDriver.GraphBlendAlpha = []
        {
            g_blending = 1;
        };
        GraphDriver.GraphBlendOff = []
        {
            g_blending = 0;
        };
        g_triangles.clear();
        ResetWeatherDropStores();
        // A fixed seed makes the drops' starting places the same in each run.
        FrameSeedRandom(7);
        // At this rate a raindrop falls 0.3 units a frame and a snowflake 0.05; the heights and
        // frame counts in the tests below rest on these steps.
        PublishedFrameRate() = 20.0f;
        ::Projection().currentViewIndex = 0;
        ::Projection().currentCamera.height = 0.9f;
        ::Projection().currentCamera.distance = 0.0f;
        RendererLightState& light = GetLightState();
        // Red lies above 1 in both colours to show where it is limited: the rain test expects 255
        // at the head of a streak but 510 at its tail. Alpha is expected unscaled, 100 and 10.
        const float start[4] = {2.0f, 0.5f, 0.25f, 100.0f};
        const float end[4] = {2.0f, 1.0f, 0.5f, 10.0f};
        std::copy_n(start, 4, light.rainStart);
        std::copy_n(end, 4, light.rainEnd);
        std::copy_n(start, 4, light.snowStart);
        std::copy_n(end, 4, light.snowEnd);
    }
    void TearDown() override
    {
        GetLightState() = m_light;
        PublishedFrameRate() = m_rate;
        Frame().worldAnimating = 1;
        Frame().mouseX = Frame().mouseY = NoMousePoint;
        ResetWeatherDropStores();
        g_triangles.clear();
        TerrainQuadsFixture::TearDown();
    }

    void StartRain()
    {
        const int32_t values[7] = {8, 8, 30, 1, 100000, 1, 5};
        // A failed ASSERT_EQ leaves only this helper, not the test that called it; the test runs
        // on and is reported as failed.
        ASSERT_EQ(world->Rain(values), 1);
    }
    void StartSnow()
    {
        const int32_t values[7] = {8, 8, 30, 1, 100000, 1, 5};
        ASSERT_EQ(world->Snow(values), 1);
    }
    static void Clouds(uint8_t density)
    {
        std::fill(std::begin(CellLayers().cloudDensity), std::end(CellLayers().cloudDensity), density);
    }
    // Finds a cell's drops through the store's map, which is row by row over the visible rectangle
    // with x1 and y1 exclusive: in a rectangle three cells wide starting at 0, cell (1, 1) is
    // entry 4. The cell must lie in the rectangle and a frame must have filled the store, as
    // nothing is checked here.
    static WeatherDropBlock& Block(int32_t x, int32_t y)
    {
        WeatherDropStore& s = *GetWeatherDropStore(0);
        const uint32_t k = static_cast<uint32_t>((y - s.rect.y0) * (s.rect.x1 - s.rect.x0) + (x - s.rect.x0));
        return s.blocks[s.cellMap[k]];
    }
    // Each frame is one rain pass, so drops move by the rain's step. Snow tests call DrawSnow
    // themselves.
    static void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            DrawRain();
    }

private:
    RendererLightState m_light;
    float m_rate = 20.0f;
};

TEST_F(WeatherPasses, EachCellKeepsTheDropsItsCloudAsksFor)
{
    StartRain();
    // 15 x density / 255 drops, one more a frame until there.
    const struct
    {
        uint8_t density;
        uint32_t drops;
    } cases[] = {{0, 0}, {16, 0}, {17, 1}, {128, 7}, {255, 15}};
    // The quotient is cut, not rounded: 15 * 16 / 255 = 0.94 gives no drop, 17 gives exactly 1 and
    // 128 gives 7.5, so 7. The store is reset for each density, since otherwise the drops of the
    // case before would count.
    for (const auto& c : cases)
    {
        ResetWeatherDropStores();
        Clouds(c.density);
        Frames(1);
        EXPECT_EQ(Block(1, 1).count, std::min(c.drops, 1u)) << int{c.density};
        // Thirty frames in all, twice what the largest target of 15 needs, so this also checks
        // that the count stops at the target.
        Frames(29);
        for (int32_t x = 0; x < 3; ++x)
        {
            for (int32_t y = 0; y < 3; ++y)
                EXPECT_EQ(Block(x, y).count, c.drops) << int{c.density} << " at " << x << ", " << y;
        }
    }
    EXPECT_EQ(g_blending, 0);
    EXPECT_EQ(g_texturing, 1);
}

TEST_F(WeatherPasses, WhenTheCloudThinsTheSurplusGoesAsItLands)
{
    StartRain();
    Clouds(255);
    Frames(20);
    WeatherDropBlock& b = Block(1, 1);
    ASSERT_EQ(b.count, 15u);
    // All drops are put high up except number 3, which at 0.1 is less than one step of 0.3 above
    // the ground and so lands in the next frame.
    for (uint32_t i = 0; i < b.count; ++i)
        b.drops[i] = {1.5f, 1.5f, i == 3 ? 0.1f : 20.0f};
    Clouds(0);
    Frames(1);
    // Only the drop that landed went; its place took the last one, which had not moved yet.
    EXPECT_EQ(b.count, 14u);
    EXPECT_FLOAT_EQ(b.drops[3].z, 20.0f);
    uint32_t before = b.count;
    // From 20 units at 0.3 a frame the others land after about 67 frames, well within 100. Surplus
    // drops must not be replaced, so the count may never rise on the way.
    for (int32_t frame = 0; frame < 100 && b.count > 0; ++frame)
    {
        Frames(1);
        EXPECT_LE(b.count, before);
        before = b.count;
    }
    EXPECT_EQ(b.count, 0u);
}

TEST_F(WeatherPasses, PausedDropsStayWhereTheyAreAndAreStillDrawn)
{
    StartRain();
    Clouds(255);
    Frames(20);
    for (int32_t x = 0; x < 3; ++x)
    {
        // Five drops in each of three cells are set to a height that is certain to be drawn, which
        // gives the lower limit of 15 checked below. At full density each cell already holds 15
        // drops, so these five are in use.
        for (uint32_t i = 0; i < 5; ++i)
            Block(x, 0).drops[i].z = 0.5f;
    }
    // This has to be a copy: the pass works on the same store, and a reference would compare the
    // drops with themselves.
    const WeatherDropStore kept = *GetWeatherDropStore(0);
    int32_t onScreen = 0;
    for (const WeatherDropBlock& b : kept.blocks)
    {
        // Seen from straight above, a drop's depth is its height, and only drops with a depth
        // between 0 and 1 produce a triangle.
        for (uint32_t i = 0; i < b.count; ++i)
            onScreen += b.drops[i].z > 0.0f && b.drops[i].z < 1.0f ? 1 : 0;
    }
    g_triangles.clear();
    Frame().worldAnimating = 0;
    Frames(1);
    const WeatherDropStore& now = *GetWeatherDropStore(0);
    ASSERT_EQ(now.blocks.size(), kept.blocks.size());
    for (size_t k = 0; k < kept.blocks.size(); ++k)
    {
        ASSERT_EQ(now.blocks[k].count, kept.blocks[k].count);
        for (uint32_t i = 0; i < kept.blocks[k].count; ++i)
        {
            EXPECT_EQ(now.blocks[k].drops[i].x, kept.blocks[k].drops[i].x);
            EXPECT_EQ(now.blocks[k].drops[i].z, kept.blocks[k].drops[i].z);
        }
    }
    EXPECT_GE(onScreen, 15);
    EXPECT_EQ(static_cast<int32_t>(g_triangles.size()), onScreen);
}

TEST_F(WeatherPasses, ScrollingHandsTheBlocksOfCellsThatLeftToCellsThatEnter)
{
    WeatherDropStore store;
    UpdateWeatherDropStore(store, {0, 0, 4, 3});
    const auto blockOf = [&](int32_t x, int32_t y) -> uint32_t
    {
        return store
            .cellMap[static_cast<size_t>((y - store.rect.y0) * (store.rect.x1 - store.rect.x0) + (x - store.rect.x0))];
    };
    uint32_t before[5][3] = {};
    for (int32_t x = 0; x < 4; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
        {
            before[x][y] = blockOf(x, y);
            WeatherDropBlock& b = store.blocks[before[x][y]];
            EXPECT_EQ(b.cellX, x);
            EXPECT_EQ(b.cellY, y);
            b.count = 1;
            // The x value marks each block with the cell it started in, so block (2, 1) carries 21
            // and can be recognised wherever the map puts it later.
            b.drops[0].x = static_cast<float>(10 * x + y);
        }
    }
    // One cell to the right: column 0 leaves, column 4 enters.
    UpdateWeatherDropStore(store, {1, 0, 5, 3});
    for (int32_t y = 0; y < 3; ++y)
    {
        for (int32_t x = 1; x < 4; ++x)
        {
            EXPECT_EQ(blockOf(x, y), before[x][y]) << x << ", " << y;
            EXPECT_EQ(store.blocks[blockOf(x, y)].drops[0].x, static_cast<float>(10 * x + y));
        }
        // The entering cell takes over the block freed in its own row: the mark is 10 * 0 + y,
        // that of column 0. The block's cell coordinates are rewritten while its drops stay.
        const WeatherDropBlock& entered = store.blocks[blockOf(4, y)];
        EXPECT_EQ(entered.cellX, 4);
        EXPECT_EQ(entered.cellY, y);
        // It keeps the drops of the cell that left; they fall on and land over the new cell.
        EXPECT_EQ(entered.drops[0].x, static_cast<float>(y));
    }
    std::set<uint32_t> used;
    for (int32_t x = 1; x < 5; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
            used.insert(blockOf(x, y));
    }
    // Twelve different blocks for twelve cells: no two cells share one, and scrolling added none
    // to the store.
    EXPECT_EQ(used.size(), 12u);
    EXPECT_EQ(store.blocks.size(), 12u);
}

TEST_F(WeatherPasses, NoFrameAllocatesOnceTheStoreHasTheLargestArea)
{
    StartRain();
    Clouds(255);
    MakeView(4, 0, 0);
    Frames(2);
    const WeatherDropStore& s = *GetWeatherDropStore(0);
    const WeatherDropBlock* blocks = s.blocks.data();
    // The map and the scratch buffer may trade places from one update to the next, so their
    // addresses are compared as a set. Two entries mean the buffers are distinct.
    const std::set<const uint32_t*> maps = {s.cellMap.data(), s.scratch.data()};
    ASSERT_EQ(maps.size(), 2u);
    const struct
    {
        int32_t side;
        int32_t x0;
        int32_t y0;
    } views[] = {{4, 1, 0}, {3, 2, 1}, {4, 0, 1}, {2, 5, 5}, {4, 3, 3}, {4, 0, 0}};
    // The views shrink, shift, jump to an area with no cell in common with the one before, and
    // grow back to the full size. None may need more room than the first view, whose two frames
    // above did all the allocating.
    for (const auto& v : views)
    {
        MakeView(v.side, v.x0, v.y0);
        Frames(2);
        EXPECT_EQ(s.blocks.data(), blocks);
        EXPECT_TRUE(maps.count(s.cellMap.data()) == 1 && maps.count(s.scratch.data()) == 1);
    }
}

TEST_F(WeatherPasses, ANewDropTakesItsHeightThenItsRowThenItsColumn)
{
    StartRain();
    // One drop per cell and a view of a single cell: the frame draws exactly three random numbers,
    // so they can be matched to the drop's fields.
    Clouds(17);
    MakeView(2, 1, 1);
    ::Projection().currentCamera.height = 30.0f;
    int32_t r[3] = {};
    uint32_t seed = 1;
    // A seed whose first drop does not land in its first frame.
    for (;; ++seed)
    {
        FrameSeedRandom(seed);
        for (int32_t& v : r)
            v = FrameRand();
        if ((r[0] % 30000) * 0.001f > 0.5f)
            break;
    }
    // The search used up the draws it looked at, so the seed is set again to let the pass draw the
    // same three.
    FrameSeedRandom(seed);
    Frames(1);
    const WeatherDropBlock& b = Block(1, 1);
    ASSERT_EQ(b.count, 1u);
    // A camera height of 30 gives 30000 possible heights in thousandths, and the new drop already
    // falls one step in its first frame: a draw of 12345 ends at 12.345 - 0.3 = 12.045.
    EXPECT_FLOAT_EQ(b.drops[0].z, (r[0] % 30000) * 0.001f - 0.3f);
    // Places within a cell are in steps of 1/64: a draw of 80 leaves 16 and gives 1.25.
    EXPECT_FLOAT_EQ(b.drops[0].y, 1.0f + static_cast<float>(r[1] % 64) / 64.0f);
    EXPECT_FLOAT_EQ(b.drops[0].x, 1.0f + static_cast<float>(r[2] % 64) / 64.0f);

    // A camera below a thousandth of a unit still gives a height range of one.
    ResetWeatherDropStores();
    ::Projection().currentCamera.height = 0.0005f;
    // In whole thousandths the height 0.0005 is 0, and a remainder by 0 is undefined. With a range
    // of one the drop starts at height 0 and the cell still holds its one drop.
    Frames(1);
    EXPECT_EQ(Block(1, 1).count, 1u);
}

TEST_F(WeatherPasses, RainAndSnowMoveTheSameDropsAndDrawTheirOwnShapes)
{
    Clouds(17);
    MakeView(2, 1, 1);
    // Neither rain nor snow has been started, so despite the clouds both passes must draw nothing
    // and leave the store without blocks.
    DrawRain();
    DrawSnow();
    EXPECT_TRUE(g_triangles.empty());
    EXPECT_EQ(GetWeatherDropStore(0)->blocks.size(), 0u);

    StartRain();
    StartSnow();
    Frames(1);
    WeatherDropBlock& b = Block(1, 1);
    ASSERT_EQ(b.count, 1u);
    b.drops[0] = {1.25f, 1.5f, 0.75f};
    // Without wind the streak stands straight, so its corners depend only on the drop's place and
    // fall.
    world->SetWindVector(0.0f, 0.0f);
    g_triangles.clear();
    DrawRain();
    // Both passes step the one drop kept for the cell: rain takes it from 0.75 to 0.45 and snow
    // then from 0.45 to 0.4.
    EXPECT_FLOAT_EQ(b.drops[0].z, 0.45f);
    DrawSnow();
    EXPECT_FLOAT_EQ(b.drops[0].z, 0.4f);
    ASSERT_EQ(g_triangles.size(), 2u);
    // The streak: two head corners a pixel apart in the start colour (red limited to 1), the tail in the end colour.
    const Triangle& streak = g_triangles[0];
    // The drop's place through the fixture's view: 100 * 1.25 + 50 = 175 across and 100 * 1.5 + 50
    // = 200 down.
    EXPECT_FLOAT_EQ(streak.v[0].x, 175.0f);
    EXPECT_FLOAT_EQ(streak.v[0].y, 200.0f);
    EXPECT_FLOAT_EQ(streak.v[1].x, 176.0f);
    EXPECT_FLOAT_EQ(streak.v[0].r, 255.0f);
    EXPECT_FLOAT_EQ(streak.v[0].a, 100.0f);
    EXPECT_FLOAT_EQ(streak.v[2].r, 510.0f);
    EXPECT_FLOAT_EQ(streak.v[2].a, 10.0f);
    // Four frames' fall behind the head at 20 frames a second.
    EXPECT_FLOAT_EQ(streak.v[2].z, 0.45f + 4.0f * 0.3f);
    const Triangle& flake = g_triangles[1];
    EXPECT_FLOAT_EQ(flake.v[1].x - flake.v[0].x, 2.0f);
    EXPECT_FLOAT_EQ(flake.v[2].y - flake.v[0].y, 2.0f);
    // This corner has the end colour, whose green of 1 gives 255; the start colour's 0.5 would
    // give 127.5.
    EXPECT_FLOAT_EQ(flake.v[1].g, 255.0f);

    // A view above the third has no store and no weather.
    g_triangles.clear();
    ::Projection().currentViewIndex = 3;
    EXPECT_EQ(GetWeatherDropStore(3), nullptr);
    DrawRain();
    EXPECT_TRUE(g_triangles.empty());
}

TEST_F(WeatherPasses, SnowflakesAreTwoPixelsFarAwayAndAtMostSixNear)
{
    StartSnow();
    Clouds(17);
    MakeView(2, 1, 1);
    Frames(0);
    DrawSnow();
    WeatherDropBlock& b = Block(1, 1);
    ASSERT_EQ(b.count, 1u);
    // Pausing after the drop exists keeps it at the height set below, so between cases only the
    // matrix changes.
    Frame().worldAnimating = 0;
    b.drops[0] = {1.5f, 1.5f, 0.5f};
    // How many pixels up the screen a unit of height goes: the flake is that of 0.05 units, within 2..6.
    const struct
    {
        // In matrix units, where 1 is 100 pixels: a rise of 0.8 is 80 pixels for a unit of height,
        // so 0.05 units make 4 pixels. A rise of 0.2 would give 1 pixel and is raised to 2; 4.0
        // would give 20 and is cut to 6.
        float rise;
        float size;
    } cases[] = {{0.0f, 2.0f}, {0.2f, 2.0f}, {0.8f, 4.0f}, {1.1f, 5.5f}, {4.0f, 6.0f}};
    for (const auto& c : cases)
    {
        ::Projection().viewProjectionMatrix.m[2][1] = -c.rise;
        g_triangles.clear();
        DrawSnow();
        ASSERT_EQ(g_triangles.size(), 1u) << c.rise;
        EXPECT_NEAR(g_triangles[0].v[1].x - g_triangles[0].v[0].x, c.size, 1e-4f) << c.rise;
    }
}

// The boxes over the fixture's cells: the walkable surface of the cell's first corner against its ground (or, in
// the tunnels, against 2048).
class SurfaceBoxesPass : public WeatherPasses
{
protected:
    void SetUp() override
    {
        WeatherPasses::SetUp();
        SurfaceBoxesSwitch() = 1;
        m_tunnel = ::Projection().currentCamera.tunnel;
        for (int32_t x = 0; x < 4; ++x)
        {
            // Every vertex starts at the reference height, so in the tunnel cases only the cell a
            // test changes can produce a box.
            for (int32_t y = 0; y < 4; ++y)
                CellLayers().tunnelHeight[CellIndex(x, y)] = TunnelBoxReference;
        }
    }
    void TearDown() override
    {
        SurfaceBoxesSwitch() = 0;
        ::Projection().currentCamera.tunnel = m_tunnel;
        WeatherPasses::TearDown();
    }

private:
    int32_t m_tunnel = 0;
};

TEST_F(SurfaceBoxesPass, BoxesShowWhereTheSurfaceLeavesItsReference)
{
    const struct
    {
        const char* what;
        int32_t tunnel;
        uint16_t ground;
        uint16_t surface;
        int32_t triangles;
        // Heights are stored at 256 to a unit. A box above its reference lies at the surface
        // itself, 768 / 256 = 3 and 3072 / 256 = 12. The values for one below match 512 above the
        // reference: (512 + 512) / 256 = 4 and (2048 + 512) / 256 = 10. Blue marks above, red
        // below.
        float height;
        float red;
        float blue;
    } cases[] = {
        {"surface on the ground", 0, 256, 256, 0, 0.0f, 0.0f, 0.0f},
        {"raised by an object", 0, 256, 768, 2, 3.0f, 0.0f, 255.0f},
        {"below the ground", 0, 512, 0, 2, 4.0f, 255.0f, 0.0f},
        {"tunnel floor at the reference", 1, 0, 2048, 0, 0.0f, 0.0f, 0.0f},
        {"tunnel below the reference", 1, 0, 1024, 2, 10.0f, 255.0f, 0.0f},
        {"tunnel above the reference", 1, 0, 3072, 2, 12.0f, 0.0f, 255.0f},
    };
    for (const auto& c : cases)
    {
        g_triangles.clear();
        ::Projection().currentCamera.tunnel = c.tunnel;
        const int32_t at = CellIndex(1, 1);
        CellLayers().height[at] = c.ground;
        (c.tunnel != 0 ? CellLayers().tunnelHeight : CellLayers().referenceHeight)[at] = c.surface;
        DrawSurfaceBoxes();
        ASSERT_EQ(static_cast<int32_t>(g_triangles.size()), c.triangles) << c.what;
        for (const Triangle& t : g_triangles)
        {
            EXPECT_TRUE(t.fogged);
            EXPECT_EQ(t.batch, 1);
            for (const GraphTriangleVertex& v : t.v)
            {
                EXPECT_FLOAT_EQ(v.z, c.height) << c.what;
                EXPECT_FLOAT_EQ(v.r, c.red) << c.what;
                EXPECT_FLOAT_EQ(v.b, c.blue) << c.what;
                EXPECT_FLOAT_EQ(v.a, 128.0f);
                EXPECT_FLOAT_EQ(v.fog, 200.0f);
            }
        }
        if (c.triangles > 0)
        {
            // Corners (x, y + 1), (x + 1, y + 1), (x + 1, y), then (x, y + 1), (x + 1, y), (x, y).
            EXPECT_FLOAT_EQ(g_triangles[0].v[0].x, 150.0f);
            EXPECT_FLOAT_EQ(g_triangles[0].v[0].y, 250.0f);
            EXPECT_FLOAT_EQ(g_triangles[0].v[1].x, 250.0f);
            EXPECT_FLOAT_EQ(g_triangles[1].v[2].y, 150.0f);
        }
        // All three layers go back to flat, as the next case sets only the ground and one of the
        // two surfaces.
        CellLayers().height[at] = 0;
        CellLayers().referenceHeight[at] = 0;
        CellLayers().tunnelHeight[at] = TunnelBoxReference;
    }
    EXPECT_EQ(g_blending, 0);
    EXPECT_EQ(g_texturing, 1);

    // The debug reset switches the boxes off.
    CellLayers().referenceHeight[CellIndex(1, 1)] = 768;
    ::Projection().currentCamera.tunnel = 0;
    ResetRenderDebugToggles();
    g_triangles.clear();
    DrawSurfaceBoxes();
    EXPECT_TRUE(g_triangles.empty());
}

TEST_F(SurfaceBoxesPass, ARaisedBoxOverFloodedGroundMovesThatVertexForTheFrame)
{
    CellLayers().referenceHeight[CellIndex(1, 1)] = 768;
    // Vertex (2, 2) is the far corner of the box on cell (1, 1). Vertex (1, 2) is a corner of the
    // same box but has no water.
    CellLayers().water[CellIndex(2, 2)] = 100;
    TerrainVertexScreen& flooded = TerrainState().screen[static_cast<size_t>(TerrainVertexIndex(2, 2))];
    TerrainVertexScreen& dry = TerrainState().screen[static_cast<size_t>(TerrainVertexIndex(1, 2))];
    // The value -1 cannot come from the projection of these corners, so it shows which vertex was
    // rewritten. The shadow of 0.5 must survive the rewrite.
    flooded = {-1.0f, -1.0f, -1.0f, 0.5f};
    dry = {-1.0f, -1.0f, -1.0f, 0.5f};
    DrawSurfaceBoxes();
    EXPECT_FLOAT_EQ(flooded.x, 250.0f);
    EXPECT_FLOAT_EQ(flooded.y, 250.0f);
    EXPECT_FLOAT_EQ(flooded.depth, 3.0f);
    EXPECT_FLOAT_EQ(flooded.shadow, 0.5f);
    EXPECT_FLOAT_EQ(dry.x, -1.0f);
}

TEST_F(SurfaceBoxesPass, ABoxAndATerrainCellUnderTheMouseCompareByTheirDepthSums)
{
    CellLayers().referenceHeight[CellIndex(1, 1)] = 768;
    // Pixel (190, 230) is the point (1.4, 1.8), inside the box's first triangle, which covers the
    // half of the cell below the diagonal from (150, 250) to (250, 150).
    Frame().mouseX = 190.0f;
    Frame().mouseY = 230.0f;
    // The box lies at depth 3: its triangle's sum is 9.
    const struct
    {
        // The smaller sum is nearer and wins: the box's 9 beats 12 but loses to 6. A depth of -1
        // stands for no hit yet; compared as a number it would beat 9, yet the box must be taken.
        float terrain;
        int32_t x;
        float depth;
    } cases[] = {{12.0f, 1, 9.0f}, {6.0f, 2, 6.0f}, {-1.0f, 1, 9.0f}};
    for (const auto& c : cases)
    {
        BeginTerrainPick();
        TerrainPickState& pick = TerrainPick();
        // The pick starts on cell (2, 2), so an x of 1 afterwards can only come from the box.
        pick.x = 2;
        pick.y = 2;
        pick.level = 0;
        pick.depth = c.terrain;
        DrawSurfaceBoxes();
        EXPECT_EQ(pick.x, c.x) << c.terrain;
        EXPECT_FLOAT_EQ(pick.depth, c.depth) << c.terrain;
    }
    // Outside every box nothing changes.
    Frame().mouseX = 60.0f;
    // At x = 60 the mouse is left of the box's edge at 150. The box's 9 would beat this 12, so an
    // unchanged depth shows that the pick tests the triangle and not just the depth.
    TerrainPick().depth = 12.0f;
    DrawSurfaceBoxes();
    EXPECT_FLOAT_EQ(TerrainPick().depth, 12.0f);
    EndTerrainPick();
}

} // namespace
} // namespace weathertest
