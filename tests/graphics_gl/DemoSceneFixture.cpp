/*
 * Brings up the demo scene so that its frames come out the same on each run, and undoes it
 * afterwards. SetUp installs the file system and the camera world, holds the water clock still and
 * seeds the random numbers. A test may then write pictures, which has to happen before the effects
 * that read them are loaded, and calls EnterScene before it draws. Nearly all of this is global
 * state, so TearDown has to cover whatever a test or a scene may have changed.
 */
#include "tests/graphics_gl/DemoSceneFixture.h"

#include "app/DemoParticles.h"
#include "app/DemoPreviews.h"
#include "app/DemoScene.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/MathTables.h"
#include "core/TService.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/resources/DemoTerrainTextures.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/terrain/CWaveField.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/WaterDraw.h"
#include "graphics/terrain/WaterFoam.h"
#include "graphics/terrain/WaterSurface.h"
#include "tests/graphics/DemoTerrainSlots.h"
#include "tests/support/TextStream.h"
#include "world/CellLayers.h"

#include <memory>
#include <string>

namespace gltest
{
namespace
{

// The time never moves on, so the waves have the same shape however many frames are drawn or
// however long they take.
uint32_t DemoWaterMilliseconds()
{
    return 250;
}

} // namespace

void DemoSceneGraphics::SetUp()
{
    GlGraphics::SetUp();
    // A skip or a failed ASSERT in the base leaves just the base's SetUp, so it has to be asked
    // for here before going on.
    if (IsSkipped() || HasFatalFailure())
        return;
    InitMathTables();
    // Install hands back the reader that was in place, which TearDown installs again.
    m_previousWorld = TService<CCameraWorldReader>::Install(&m_cameraWorld);
    m_percent = g_nDayLengthPercent;
    m_phase = g_nDayPhase;
    // The sky, the caustics and the effects' pictures are read through the game's files from the test's folder.
    m_files.SetOutputFolder(folder.Path().string().c_str());
    CSWDFileSystem::SetInstance(&m_files);
    // The lake's waves follow fixed clocks.
    SetWaterMillisecondsSource(&DemoWaterMilliseconds);
    ResetWaveGaussian();
    FrameSeedRandom(1);
}

// GoogleTest calls this even when SetUp was skipped or failed, so the releases also run where no
// scene was entered. The base fixture comes last, after everything built on top of it is gone.
void DemoSceneGraphics::TearDown()
{
    SetGraphicsHooks({});
    GetFrameResources().cursor.Clear();
    GetFrameResources().selection.Clear();
    SetTerrainWaterPass(&WaterDraw);
    ReleaseWaterFoamTexture();
    ReleaseSkyAndWater();
    WaterReleaseBuffers();
    ClearWaterWaveCells();
    SetWaterMillisecondsSource(nullptr);
    // The file system and the camera world are members of the fixture, so the global pointers to
    // them must be dropped before it is destroyed.
    CSWDFileSystem::SetInstance(nullptr);
    CGame::CloseGame();
    ClearDemoPreviews();
    ClearDemoParticles();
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
    GlGraphics::TearDown();
}

// A failed ASSERT leaves this function but not the test that called it; a caller that must not go
// on has to check HasFatalFailure.
void DemoSceneGraphics::EnterScene(DemoMeshSource meshes, const char* scene)
{
    ASSERT_EQ(EnterDemoScene(meshes, scene), 1);
    // The loader ignores the path it is given and reads the environment from text held in memory,
    // so no file has to exist for it.
    CLevelEnvironment::Instance().LoadEnvironmentWith(
        DemoSceneTerrain,
        [](const char*) -> std::unique_ptr<CStream>
        { return std::make_unique<testsupport::TextStream>(DemoEnvironmentText()); });
    // The slots take the pictures with their frame counts, as the game's texture manager loads them.
    ASSERT_TRUE(testsupport::LoadDemoTerrainSlots());
    SetFixedTimeOfDay(100);
    // A reference to the global settings, so these values count at once; TearDown replaces them
    // with a default object.
    DrawDistanceSettings& d = GetDrawDistance();
    d.distance = 50.0f;
    d.maxDistance = 50.0f;
    d.minDistance = 143.5f;
    d.lock = 1;
}

void DemoSceneGraphics::WritePictures(const std::vector<DemoEffectPicture>& pictures)
{
    for (const DemoEffectPicture& picture : pictures)
    {
        std::string error;
        ASSERT_TRUE(SaveTexFile(picture.path.c_str(), picture.file, error)) << error;
    }
}

} // namespace gltest
