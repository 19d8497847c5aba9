// The demo scene at time of day 100 from its fixed camera: first its terrain alone (tiles lit by the demo day, fogged
// towards the draw distance, the lake's water over its bed, and the cell under a fixed mouse point picked), then
// with its objects (buildings, tanks, soldiers and trees at their second drawn frame, and the tree under the mouse
// picked). One scene per program: a second demo scene in the same process does not show its terrain yet.
#include "app/DemoScene.h"
#include "app/GraphicsServices.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/MathTables.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/WaterSurface.h"
#include "tests/graphics/DemoSceneMeshes.h"
#include "tests/graphics/DemoTerrainSlots.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TextStream.h"
#include "world/CellLayers.h"

#include <memory>

namespace
{

// The mouse point in pixels.
int32_t g_mouseX = 320;
int32_t g_mouseY = 240;

// The mean colour (0..255 each) of the lake's part of the picture, which the camera sees at the top right.
struct LakeColour
{
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
};

LakeColour MeanLakeColour(const std::vector<uint32_t>& pixels)
{
    int64_t sum[3] = {};
    int64_t count = 0;
    for (int32_t y = 20; y < 110; ++y)
    {
        for (int32_t x = 320; x < 600; ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y * 640 + x)];
            for (int32_t k = 0; k < 3; ++k)
                sum[k] += p >> (8 * k) & 0xFF;
            ++count;
        }
    }
    return {static_cast<int32_t>(sum[0] / count), static_cast<int32_t>(sum[1] / count),
            static_cast<int32_t>(sum[2] / count)};
}

class TerrainImage : public gltest::GlGraphics
{
protected:
    void SetUp() override
    {
        gltest::GlGraphics::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitMathTables();
        m_previousWorld = TService<CCameraWorldReader>::Install(&m_cameraWorld);
        m_percent = g_nDayLengthPercent;
        m_phase = g_nDayPhase;
    }
    void TearDown() override
    {
        SetGraphicsHooks({});
        SetTerrainWaterPass(&WaterDraw);
        CGame::CloseGame();
        ReleaseTerrainTextures();
        CLevelEnvironment::Instance().Clear();
        CProjection::ReleaseObjectReference();
        ResetProjection();
        TService<CCameraWorldReader>::Install(m_previousWorld);
        g_nDayLengthPercent = m_percent;
        g_nDayPhase = m_phase;
        GetDrawDistance() = DrawDistanceSettings();
        FogModeSetting() = FogWhite;
        TerrainPick() = TerrainPickState();
        ResetFrameState();
        ResetGameFlowValues();
        ResetCellLayersForTests();
        gltest::GlGraphics::TearDown();
    }

    CGraphicsServices m_services;
    testsupport::DemoSceneMeshes m_meshes;

private:
    CGameCameraWorld m_cameraWorld;
    CCameraWorldReader* m_previousWorld = nullptr;
    int32_t m_percent = 0;
    int32_t m_phase = 0;
};

TEST_F(TerrainImage, DemoSceneAtTimeOfDay100WithoutAndWithItsObjects)
{
    const testsupport::DefaultTerrain terrain;
    ASSERT_EQ(EnterDemoScene(&testsupport::DemoSceneMeshes::Get), 1);
    // The environment as the development data holds it, without an archive.
    CLevelEnvironment::Instance().LoadEnvironmentWith(
        DemoSceneTerrain,
        [](const char*) -> std::unique_ptr<CStream>
        { return std::make_unique<testsupport::TextStream>(DemoEnvironmentText()); });
    ASSERT_TRUE(testsupport::LoadDemoTerrainSlots());
    SetFixedTimeOfDay(100);
    // The draw distance locked at 50.
    DrawDistanceSettings& d = GetDrawDistance();
    d.distance = 50.0f;
    d.maxDistance = 50.0f;
    d.minDistance = 143.5f;
    d.lock = 1;
    // The mouse in the middle of the screen (in eighths of a pixel), over the camera's target.
    GraphicsHooks hooks;
    hooks.getMousePosition = [](int32_t& x, int32_t& y)
    {
        x = g_mouseX * 8;
        y = g_mouseY * 8;
        return true;
    };
    SetGraphicsHooks(hooks);

    g_mouseX = 320;
    g_mouseY = 240;
    GetFrameSwitches().objects = 0;
    // The lake at the top right: without the water pass only its bed shows, darkened by its depth; with it the
    // water's blue is blended over the bed.
    SetTerrainWaterPass(nullptr);
    GraphDrawFrame(0);
    const LakeColour bed = MeanLakeColour(ReadBack());
    SetTerrainWaterPass(&WaterDraw);
    GraphDrawFrame(0);
    const std::vector<uint32_t> pixels = ReadBack();
    const LakeColour water = MeanLakeColour(pixels);
    EXPECT_LT(bed.b, 16) << bed.r << " " << bed.g << " " << bed.b;
    EXPECT_GT(water.b, bed.b + 40) << water.r << " " << water.g << " " << water.b;
    EXPECT_GT(water.b, water.r + 30) << water.r << " " << water.g << " " << water.b;

    // The camera stands on the ground around its target (64, 64), 13.4 cells up on the hill: the line of sight
    // through the screen's middle meets the ground at the target.
    EXPECT_EQ(TerrainPick().x, 63);
    EXPECT_EQ(TerrainPick().y, 63);
    EXPECT_EQ(TerrainPick().level, 0);
    EXPECT_EQ(TerrainPick().level, 0);
    EXPECT_TRUE(testsupport::MatchesGolden("terrain", 640, 480, pixels));

    // With the objects, the mouse over the tree at the left edge of the picture.
    GetFrameSwitches().objects = 1;
    g_mouseX = 34;
    g_mouseY = 308;
    GraphDrawFrame(0);
    EXPECT_NE(CProjection::GetPickedObject(), nullptr);
    EXPECT_TRUE(testsupport::MatchesGolden("scene", 640, 480, ReadBack()));
}

} // namespace
