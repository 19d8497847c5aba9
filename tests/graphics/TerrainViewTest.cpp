// The visible area of a view and the per-vertex shadow, brightness and colour.
#include "tests/graphics/TerrainFixture.h"
#include "world/DemoWorld.h"

#include <cstring>
#include <vector>

namespace
{

using TerrainView = TerrainFixture;

void SetSun(float x, float y, float z)
{
    float* sun = GetLightState().sunDirection;
    sun[0] = x;
    sun[1] = y;
    sun[2] = z;
}

TEST_F(TerrainView, FindsTheWholeMapFromHighAbove)
{
    MakeWorld(64);
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    // Every cell lies within the draw distance (50): the rectangle is the map less its outer vertices.
    EXPECT_EQ(ViewRect(), (TerrainViewRect{1, 63, 1, 63}));
    EXPECT_EQ(TerrainState().viewWidth, 63);
    EXPECT_EQ(TerrainState().viewCount, 63 * 63);
    EXPECT_EQ(TerrainState().lights.size(), 63u * 63u);
    EXPECT_EQ(TerrainState().cellMarks[32 * 256 + 32], 3);
    EXPECT_EQ(DeviceTerrain().width, 63);
    EXPECT_EQ(DeviceTerrain().lights.size(), 63u * 63u);
}

TEST_F(TerrainView, TheDrawDistanceBoundsTheRectangle)
{
    MakeWorld(128);
    GetDrawDistance().minDistance = 0.0f;
    GetDrawDistance().distance = 20.0f;
    LookDown(64.0f, 64.0f, 0.0f, 400.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    // Cells up to 23 away along the axes are inside, their outer neighbours are marked, and one more vertex.
    EXPECT_EQ(ViewRect(), (TerrainViewRect{39, 89, 39, 89}));
    EXPECT_EQ(TerrainState().cellMarks[40 * 256 + 64], 3);
    EXPECT_EQ(TerrainState().cellMarks[39 * 256 + 64], 0);
}

TEST_F(TerrainView, LookingAtTheSkyFindsNothing)
{
    MakeWorld(64);
    ViewRect() = {-1, -2, -1, -2};
    LookAtTheSky(32.0f, 32.0f);
    EXPECT_EQ(GraphCheckView(), 0);
    EXPECT_EQ(ViewRect(), (TerrainViewRect{-1, -2, -1, -2}));
    // Without a ready terrain or a world nothing is searched either.
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    TerrainState().ready = 0;
    EXPECT_EQ(GraphCheckView(), 0);
}

TEST_F(TerrainView, TheLeastDrawDistanceFollowsItsCurve)
{
    MakeWorld(64);
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    GetDrawDistance().distance = 10.0f;
    GraphCheckView();
    EXPECT_NEAR(GetDrawDistance().distance, 38.52f, 0.01f);
    GetDrawDistance().distance = 500.0f;
    GraphCheckView();
    EXPECT_FLOAT_EQ(GetDrawDistance().distance, 266.0f);
}

TEST_F(TerrainView, ShadowsOffLeaveOnlyCloudShade)
{
    MakeWorld(64);
    CellLayers().cloudDensity[BlockIndex(2, 2)] = 255;
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Shadow(20, 20), 1.0f);
    EXPECT_FLOAT_EQ(Shadow(9, 9), 0.5f);
    // Flat ground under a sun straight above: ambient + sun, the cloud halving the sun.
    EXPECT_FLOAT_EQ(Color(20, 20).r, 0.75f);
    EXPECT_FLOAT_EQ(Color(9, 9).g, 0.5f);
}

TEST_F(TerrainView, PillarsCastShadowsOnTheirNeighbours)
{
    MakeWorld(64);
    CellLayers().height[CellIndex(20, 20)] = 8000;
    CellLayers().height[CellIndex(20, 22)] = 8000;
    TerrainState().cloudShadows = 0;
    TerrainState().features[FeatureTerrainShadows] = 1;
    const float d = std::sqrt(0.5f);
    SetSun(d, 0.0f, d);
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    struct Case
    {
        int32_t x, y;
        float shadow;
    };
    // Left of a pillar the rays towards the sun hit it; a vertex between two shadowed rows is dark, one beside a
    // single shadowed vertex half dark.
    for (const Case& c : {Case{19, 20, 0.0f}, Case{5, 22, 0.0f}, Case{19, 21, 0.0f}, Case{19, 23, 0.5f},
                          Case{20, 20, 0.5f}, Case{21, 21, 1.0f}, Case{19, 25, 1.0f}})
        EXPECT_FLOAT_EQ(Shadow(c.x, c.y), c.shadow) << c.x << "," << c.y;
}

TEST_F(TerrainView, SunsWithoutAStepOrBelowTheHorizon)
{
    MakeWorld(64);
    CellLayers().height[CellIndex(20, 20)] = 8000;
    TerrainState().cloudShadows = 0;
    TerrainState().features[FeatureTerrainShadows] = 1;
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    const float d = std::sqrt(0.5f);
    // Below the horizon: no shadows at all.
    SetSun(d, 0.0f, -d);
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Shadow(19, 20), 1.0f);
    // No x component: the rays walk y only.
    SetSun(0.0f, d, d);
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Shadow(20, 19), 0.0f);
    EXPECT_FLOAT_EQ(Shadow(19, 19), 0.5f);
    EXPECT_FLOAT_EQ(Shadow(19, 20), 1.0f);
    // Straight above: no ray.
    SetSun(0.0f, 0.0f, 1.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Shadow(20, 19), 1.0f);
}

TEST_F(TerrainView, TheBorderIsCutOnlyUnderBlackFog)
{
    MakeWorld(64);
    TerrainState().smoothFogPasses = 0;
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    // Computed: full brightness, and the ambient light (the outer normals are 0).
    EXPECT_FLOAT_EQ(Light(1, 30).brightness, 255.0f);
    EXPECT_FLOAT_EQ(Color(1, 30).r, 0.25f);
    EXPECT_FLOAT_EQ(Light(63, 63).brightness, 255.0f);

    FogModeSetting() = FogBlack;
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Light(1, 30).brightness, 0.0f);
    EXPECT_FLOAT_EQ(Color(1, 30).r, 0.0f);
    EXPECT_FLOAT_EQ(Light(30, 63).brightness, 0.0f);
    EXPECT_FLOAT_EQ(Light(30, 30).brightness, 255.0f);
}

TEST_F(TerrainView, BlackFogDarkensBeyondTheDistanceAndSmooths)
{
    MakeWorld(128);
    FogModeSetting() = FogBlack;
    GetDrawDistance().minDistance = 0.0f;
    GetDrawDistance().distance = 20.0f;
    TerrainState().smoothFogPasses = 0;
    LookDown(64.0f, 64.0f, 0.0f, 400.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Light(64, 44).brightness, 255.0f);
    EXPECT_FLOAT_EQ(Light(64, 43).brightness, 0.0f);
    EXPECT_FLOAT_EQ(Light(63, 44).brightness, 0.0f);
    // One pass: the farthest vertex inside sees five of its nine at 0.
    TerrainState().smoothFogPasses = 1;
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Light(64, 43).brightness, 0.0f);
    EXPECT_NEAR(Light(64, 44).brightness, 4.0f * 255.0f * 0.11111111f, 0.01f);
}

TEST_F(TerrainView, WaterDarkensWithDepthButLavaGlows)
{
    MakeWorld(64);
    TerrainState().cloudShadows = 0;
    CCellLayers& cells = CellLayers();
    cells.water[CellIndex(30, 30)] = 256;
    LookDown(32.0f, 32.0f, 0.0f, 400.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    // One height unit deep: 0.75 - 1 x (0.25 + 0.5).
    EXPECT_FLOAT_EQ(Color(30, 30).r, 0.0f);

    world->m_liquidKind = 2;
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Color(30, 30).r, 1.05f);
    EXPECT_FLOAT_EQ(Color(30, 30).g, 0.75f);
    // The glow stays on the row above and the left neighbour; later vertices set their own colour.
    EXPECT_FLOAT_EQ(Color(29, 29).r, 0.85f);
    EXPECT_FLOAT_EQ(Color(29, 30).r, 0.85f);
    EXPECT_FLOAT_EQ(Color(31, 30).r, 0.75f);
    EXPECT_FLOAT_EQ(Color(30, 31).r, 0.75f);
    // Two lava vertices side by side: the later one's glow adds to the earlier one.
    cells.water[CellIndex(31, 30)] = 256;
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_FLOAT_EQ(Color(30, 30).r, 1.15f);
    EXPECT_FLOAT_EQ(Color(31, 30).r, 1.05f);
    EXPECT_FLOAT_EQ(Color(30, 29).r, 0.95f);
}

// A hash of the per-vertex arrays.
uint64_t HashArrays()
{
    const TerrainRendererState& s = TerrainState();
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&](const void* data, size_t bytes)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
    };
    add(s.colors.data(), s.colors.size() * sizeof(TerrainVertexColor));
    add(s.lights.data(), s.lights.size() * sizeof(TerrainVertexLight));
    add(s.screen.data(), s.screen.size() * sizeof(TerrainVertexScreen));
    add(s.cellMarks, sizeof(s.cellMarks));
    return hash;
}

TEST_F(TerrainView, NothingCarriesOverFromAnotherView)
{
    const testsupport::DefaultTerrain terrain;
    world = std::make_unique<CW>();
    ASSERT_EQ(MakeDemoWorld(*world, 128, 7), 1);
    CGame::SetCurrentWorld(world.get());
    TerrainResetRect(0, 0, 128, 128, 0);
    TerrainState().features[FeatureTerrainShadows] = 1;
    const float d = std::sqrt(1.0f / 3.0f);
    SetSun(d, d, d);
    const auto view = [](float x, float y, float distance)
    {
        ViewRect() = {-1, -2, -1, -2};
        LookDown(x, y, 8.0f, distance);
        return GraphCheckView();
    };
    ASSERT_EQ(view(60.0f, 50.0f, 60.0f), 1);
    const uint64_t first = HashArrays();
    const TerrainViewRect rect = ViewRect();
    ASSERT_EQ(view(100.0f, 90.0f, 150.0f), 1);
    EXPECT_NE(HashArrays(), first);
    ASSERT_EQ(view(60.0f, 50.0f, 60.0f), 1);
    EXPECT_EQ(ViewRect(), rect);
    EXPECT_EQ(HashArrays(), first);
}

TEST_F(TerrainView, AResetViewIsFoundAndLitAfresh)
{
    const testsupport::DefaultTerrain terrain;
    world = std::make_unique<CW>();
    ASSERT_EQ(MakeDemoWorld(*world, 128, 7), 1);
    CGame::SetCurrentWorld(world.get());
    TerrainResetRect(0, 0, 128, 128, 0);
    ResetTerrainView();
    LookDown(60.0f, 50.0f, 8.0f, 60.0f);
    ASSERT_EQ(GraphCheckView(), 1);
    const uint64_t fresh = HashArrays();
    const TerrainViewRect rect = ViewRect();
    EXPECT_EQ(DeviceTerrain().width, rect.x1 - rect.x0 + 1);
    // The later passes of a frame (fog, eye distances, edge classes) write the records too.
    for (TerrainVertexLight& light : TerrainState().lights)
        light.fog = light.eyeDistance = light.edge = 77.0f;

    ResetTerrainView();
    EXPECT_EQ(ViewRect(), TerrainViewRect());
    EXPECT_EQ(TerrainState().viewCount, 0);
    EXPECT_TRUE(TerrainState().lights.empty());
    EXPECT_TRUE(TerrainState().screen.empty());
    EXPECT_TRUE(DeviceTerrain().lights.empty());
    // The same camera over the same rectangle: the records are those of a first view, not the stamped ones.
    ASSERT_EQ(GraphCheckView(), 1);
    EXPECT_EQ(ViewRect(), rect);
    EXPECT_EQ(HashArrays(), fresh);
}

TEST(DemoWorld, IsTheSameForASeedAndRefusesBadSizes)
{
    const testsupport::DefaultTerrain terrain;
    const auto heights = [](uint32_t seed)
    {
        ResetCellLayersForTests();
        CW world;
        EXPECT_EQ(MakeDemoWorld(world, 256, seed), 1);
        const CCellLayers& c = CellLayers();
        return std::vector<uint16_t>(c.height, c.height + CCellLayers::Cells);
    };
    const std::vector<uint16_t> a = heights(3);
    EXPECT_EQ(heights(3), a);
    EXPECT_NE(heights(4), a);
    // The lake lies below the water, the hills above it.
    ResetCellLayersForTests();
    CW world;
    ASSERT_EQ(MakeDemoWorld(world, 128, 3), 1);
    const CCellLayers& c = CellLayers();
    EXPECT_LT(c.height[CellIndex(80, 48)], c.water[CellIndex(80, 48)]);
    EXPECT_EQ(world.m_rect.right, 128);
    CW other;
    EXPECT_EQ(MakeDemoWorld(other, 100, 3), 0);
    EXPECT_EQ(MakeDemoWorld(other, 0, 3), 0);
    ResetCellLayersForTests();
}

} // namespace
