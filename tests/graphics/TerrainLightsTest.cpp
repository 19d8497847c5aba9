// Light pools on the terrain, the fog factors and draw distance of a view, the feature switches and the normals.
#include "tests/graphics/TerrainFixture.h"

#include "graphics/CDebugScreen.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/terrain/TerrainLights.h"

#include <algorithm>
#include <iterator>

namespace
{

class TerrainLights : public TerrainFixture
{
protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        MakeWorld(64);
        LookDown(32.0f, 32.0f, 0.0f, 400.0f);
        ASSERT_EQ(GraphCheckView(), 1);
    }

    static float AddedSum()
    {
        float sum = 0.0f;
        for (const TerrainVertexLight& v : TerrainState().lights)
            sum += v.added[0] + v.added[1] + v.added[2];
        return sum;
    }
};

TEST_F(TerrainLights, LineLightsShareAlongTheSegment)
{
    // Both ends in one point: nothing, and the end is answered.
    EXPECT_EQ(AddLineLight(2560, 2560, 2560, 2560, 1.0f, 1.0f, 1.0f), 2560);
    EXPECT_FLOAT_EQ(AddedSum(), 0.0f);
    // A vertical segment on a grid line: the steep branch gives every vertex on it the whole colour.
    EXPECT_EQ(AddLineLight(10 * 256, 5 * 256, 10 * 256, 15 * 256, 1.0f, 0.5f, 0.25f), 15);
    EXPECT_FLOAT_EQ(Light(10, 5).added[0], 1.0f);
    EXPECT_FLOAT_EQ(Light(10, 15).added[1], 0.5f);
    EXPECT_FLOAT_EQ(Light(11, 10).added[0], 0.0f);
    EXPECT_FLOAT_EQ(Light(10, 16).added[0], 0.0f);
    // A flat segment a quarter cell below a grid line, ends given backwards: shared 3 : 1.
    EXPECT_EQ(AddLineLight(30 * 256, 20 * 256 + 64, 25 * 256, 20 * 256 + 64, 1.0f, 1.0f, 1.0f), 30);
    EXPECT_FLOAT_EQ(Light(27, 20).added[0], 0.75f);
    EXPECT_FLOAT_EQ(Light(27, 21).added[0], 0.25f);
}

TEST_F(TerrainLights, PointAndRadiusLightsFadeWithDistance)
{
    // On the ground at a vertex: the whole colour there, less next to it.
    AddPointLight(20 * 256, 20 * 256, 0, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(Light(20, 20).added[0], 1.0f);
    EXPECT_FLOAT_EQ(Light(21, 20).added[0], 0.5f);
    // Four away 1 / 17 still counts, five away 1 / 26 is below 0.05.
    EXPECT_FLOAT_EQ(Light(24, 20).added[0], 1.0f / 17.0f);
    EXPECT_FLOAT_EQ(Light(25, 20).added[0], 0.0f);
    // The larger value stays.
    AddPointLight(20 * 256, 20 * 256, 0, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(Light(20, 20).added[0], 1.0f);
    // A thousand units above the ground: too faint.
    AddPointLight(40 * 256, 40 * 256, 1000 * 256, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(Light(40, 40).added[0], 0.0f);

    EXPECT_EQ(AddRadiusLight(10 * 256, 10 * 256, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ(AddRadiusLight(10 * 256, 10 * 256, 0, 512, 0.0f, 1.0f, 0.0f, 1.0f), 8);
    // At the centre the whole intensity, one vertex away (C = 256) half, two away (C = 512 > R - 128) nothing.
    EXPECT_FLOAT_EQ(Light(10, 10).added[1], 1.0f);
    EXPECT_FLOAT_EQ(Light(11, 10).added[1], 0.5f);
    EXPECT_FLOAT_EQ(Light(12, 10).added[1], 0.0f);
}

TEST_F(TerrainLights, NearLightsSitOneUnitAboveTheGround)
{
    const float white[3] = {1.0f, 1.0f, 1.0f};
    AddNearLight(20 * 256, 20 * 256, white, 1.0f);
    struct Case
    {
        int32_t x, y;
        float value;
    };
    // C = 256 at the lamp, 256 + 128 one vertex away, 256 + 128 + 64 diagonally; six away 1664 is too faint.
    for (const Case& c : {Case{20, 20, 0.5f}, Case{21, 20, 1.0f / 3.25f}, Case{21, 21, 1.0f / (1.75f * 1.75f + 1.0f)},
                          Case{26, 20, 0.0f}})
        EXPECT_FLOAT_EQ(Light(c.x, c.y).added[0], c.value) << c.x << "," << c.y;
    AddNearLightSmall(40 * 256, 40 * 256, white, 2.0f);
    EXPECT_FLOAT_EQ(Light(40, 40).added[2], 1.0f);
    EXPECT_GT(Light(42, 40).added[2], 0.0f);
    EXPECT_FLOAT_EQ(Light(43, 40).added[2], 0.0f);
    EXPECT_FLOAT_EQ(Light(37, 40).added[2], 0.0f);
}

TEST_F(TerrainLights, FogFactorsFollowTheCurveAndTheDistance)
{
    FogModeSetting() = FogBlack;
    DrawDistanceStep();
    for (const TerrainVertexLight& v : TerrainState().lights)
        ASSERT_FLOAT_EQ(v.fog, 255.0f);
    // The farthest vertex lies 46.5 cells from the centre: inside a distance of 50 by more than 3.
    EXPECT_EQ(GetDrawDistance().windowInside, 1);
    EXPECT_EQ(CDebugScreen::GetText(5, 11, 20), "DrawDistance : 50.00");

    // White fog: 255 less the curve of the eye distance, 0 beyond the draw distance.
    FogModeSetting() = FogWhite;
    TerrainState().smoothFogPasses = 0;
    float* curve = GetLightState().fogCurve;
    curve[0] = 0.1f;
    curve[1] = 1.0f;
    curve[2] = 0.0f;
    GetDrawDistance().distance = 40.0f;
    DrawDistanceStep();
    float ex = 0.0f;
    float ey = 0.0f;
    float ez = 0.0f;
    CProjection::GetEyePos(ex, ey, ez);
    const TerrainVertexLight& v = Light(30, 32);
    const float f = std::fabs(ez);
    const float g = std::fabs(ey - 32.0f);
    const float j = std::fabs(ex - 30.0f);
    EXPECT_FLOAT_EQ(v.eyeDistance, f + std::max(g, j) * 0.5f + std::min(g, j) * 0.25f);
    EXPECT_FLOAT_EQ(v.fog, 255.0f - v.eyeDistance * 0.1f);
    EXPECT_FLOAT_EQ(Light(1, 1).fog, 0.0f);
    EXPECT_EQ(GetDrawDistance().windowInside, 0);
    // Atmospheric fog off: clear wherever the fog of war allows.
    GraphDisableFeature(FeatureAtmosphericFog);
    DrawDistanceStep();
    EXPECT_FLOAT_EQ(Light(30, 32).fog, 255.0f);
    EXPECT_FLOAT_EQ(Light(1, 1).fog, 0.0f);
}

TEST_F(TerrainLights, FogModeNeedsVertexFogForWhite)
{
    const GraphDriverTable saved = GraphDriver;
    const int32_t savedFog = FogModeSetting();
    const int32_t savedTunnel = CProjection::GetCurrentCamera().tunnel;
    GraphDriver.GraphHasVertexFog = [] { return 0; };
    SetFogMode(2);
    EXPECT_EQ(FogModeSetting(), FogBlack);
    SetFogMode(0);
    EXPECT_EQ(FogModeSetting(), FogNone);
    GraphDriver.GraphHasVertexFog = [] { return 1; };
    SetFogMode(2);
    EXPECT_EQ(GetFogMode(), FogWhite);
    // A tunnel view or a level with black fog shows black fog.
    CLevelEnvironment::Instance().blackFog = 1;
    EXPECT_EQ(GetFogMode(), FogBlack);
    CLevelEnvironment::Instance().blackFog = 0;
    CProjection::GetCurrentCamera().tunnel = 1;
    EXPECT_EQ(GetFogMode(), FogBlack);
    // Later tests draw with the fog and camera they found.
    CProjection::GetCurrentCamera().tunnel = savedTunnel;
    FogModeSetting() = savedFog;
    GraphDriver = saved;
}

TEST_F(TerrainLights, FeatureSwitchesIgnoreUnknownNumbers)
{
    const TerrainRendererState before = TerrainState();
    GraphEnableFeature(3);
    GraphEnableFeature(4);
    GraphEnableFeature(14);
    GraphDisableFeature(0xFFFFFFFFu);
    EXPECT_TRUE(std::equal(std::begin(before.features), std::end(before.features), TerrainState().features));
    GraphEnableFeature(FeatureTerrainShadows);
    EXPECT_EQ(TerrainState().features[FeatureTerrainShadows], 1);
    GraphDisableFeature(FeatureRain);
    EXPECT_EQ(TerrainState().features[FeatureRain], 0);
}

TEST_F(TerrainLights, ResetRectKeepsTheNormals)
{
    CCellLayers& cells = CellLayers();
    // The whole map: the outermost inner rows and columns are 0, inside flat ground gives 1 / 256.
    EXPECT_FLOAT_EQ(cells.inverseNormal[CellIndex(1, 30)], 0.0f);
    EXPECT_FLOAT_EQ(cells.inverseNormal[CellIndex(30, 63)], 0.0f);
    EXPECT_FLOAT_EQ(cells.inverseNormal[CellIndex(2, 2)], 1.0f / 256.0f);
    // A slope of 300 per vertex along x inside a rectangle.
    for (int32_t x = 0; x <= 64; ++x)
        cells.height[CellIndex(x, 10)] = static_cast<uint16_t>(300 * x);
    EXPECT_EQ(TerrainResetRect(5, 5, 20, 20, 1), 1);
    EXPECT_FLOAT_EQ(cells.inverseNormal[CellIndex(10, 10)], 1.0f / 256.0f);
    EXPECT_EQ(TerrainResetRect(5, 5, 20, 20, 0), 1);
    EXPECT_FLOAT_EQ(cells.inverseNormal[CellIndex(10, 10)], 1.0f / std::sqrt(600.0f * 600.0f + 65536.0f));
    // Heights of the row above and below differ by the whole row's height now.
    EXPECT_FLOAT_EQ(cells.inverseNormal[CellIndex(10, 11)], 1.0f / std::sqrt(3000.0f * 3000.0f + 65536.0f));
}

TEST_F(TerrainLights, TheTestPatternForbidsTunnels)
{
    EXPECT_EQ(TerrainForbiddenTunnelTest(), 1);
    const CCellLayers& cells = CellLayers();
    EXPECT_EQ(cells.tunnelByte[CellIndex(3, 2)], 65);
    EXPECT_EQ(cells.tunnelByte[CellIndex(127, 127)], 65);
    EXPECT_EQ(cells.tunnelByte[CellIndex(3, 1)], 0);
    EXPECT_EQ(cells.tunnelByte[CellIndex(4, 2)], 0);
    EXPECT_EQ(cells.tunnelByte[CellIndex(131, 2)], 0);
}

} // namespace
