// The demo scene's terrain at time of day 100 from its fixed camera: tiles lit by the demo day, fogged towards the
// draw distance, and the cell under a fixed mouse point picked.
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
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "tests/graphics/DemoTerrainSlots.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TextStream.h"
#include "world/CellLayers.h"

#include <memory>

namespace
{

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

private:
    CGameCameraWorld m_cameraWorld;
    CCameraWorldReader* m_previousWorld = nullptr;
    int32_t m_percent = 0;
    int32_t m_phase = 0;
};

TEST_F(TerrainImage, DemoSceneAtTimeOfDay100)
{
    const testsupport::DefaultTerrain terrain;
    ASSERT_EQ(EnterDemoScene(), 1);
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
        x = 320 * 8;
        y = 240 * 8;
        return true;
    };
    SetGraphicsHooks(hooks);

    GraphDrawFrame(0);
    const std::vector<uint32_t> pixels = ReadBack();

    // The line of sight through the screen's middle runs from the eye (about 49.6, 85) towards the target (64, 64)
    // at the camera's height 8 and meets the hill in front of it first.
    EXPECT_EQ(TerrainPick().x, 57);
    EXPECT_EQ(TerrainPick().y, 72);
    EXPECT_EQ(TerrainPick().level, 0);
    EXPECT_EQ(TerrainPick().level, 0);
    EXPECT_TRUE(testsupport::MatchesGolden("terrain", 640, 480, pixels));
}

} // namespace
