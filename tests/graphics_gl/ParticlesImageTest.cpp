// Particle effects over the demo terrain with the clocks and the particle streams fixed: the demo scene's two fires
// and spark fountain after 120 steps, a ribbon trail circling beside them, scorch marks lying on the ground under an
// owner object, and a cursor effect of flames drawn on the screen at a fixed mouse point.
#include "app/DemoParticles.h"
#include "app/DemoPreviews.h"
#include "app/DemoScene.h"
#include "app/GraphicsServices.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CSWDFileSystem.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CGameCameraWorld.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/CursorParticles.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/terrain/CWaveField.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/WaterDraw.h"
#include "graphics/terrain/WaterFoam.h"
#include "graphics/terrain/WaterSurface.h"
#include "objects/CMapObject.h"
#include "tests/graphics/DemoSceneMeshes.h"
#include "tests/graphics/DemoTerrainSlots.h"
#include "tests/graphics_gl/DemoSceneFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TextStream.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Named apart from the other image tests of this folder, which share a translation unit with it.
namespace particlesimage
{

constexpr int32_t SteppedTicks = 120;
constexpr float CursorX = 520.0f;
constexpr float CursorY = 110.0f;

// The emitters of the demo data, loaded from their generated texts; each answer takes one reference.
CParticlesEmiter* LoadEmiter(const char* name)
{
    for (const std::string& kind : EmiterKinds())
    {
        std::string cased = kind;
        cased[0] = static_cast<char>(cased[0] - 'a' + 'A');
        if (cased == name)
            return LoadEmiterText(MakeEmiterText(kind), name);
    }
    return nullptr;
}

CMeshInfo* SceneMesh(const char* name)
{
    if (CParticlesEmiter* emiter = LoadEmiter(name))
        return &emiter->GetInfo();
    return testsupport::DemoSceneMeshes::Get(name);
}

// An object owning a particle effect of its emitter mesh, as the game's effect objects do.
class ParticleOwner : public CMapObject
{
public:
    ParticleOwner(CMeshInfo* mesh, int32_t x, int32_t y)
    {
        m_pMesh = mesh;
        SetLinked();
        SetPlayerMask(0xFFFF);
        const uint16_t ground = CellLayers().height[CellIndex(x, y)];
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(ground & 0x1FFF));
    }
    ~ParticleOwner() override { delete m_particles; }
    void* GetParticleSet() override { return static_cast<CParticleSet*>(m_particles); }
    CParticles* m_particles = nullptr;
};

// The cursor effect the interface draws at the mouse.
std::unique_ptr<CParticles> g_cursor;

void DrawCursorEffect()
{
    if (g_cursor != nullptr && g_cursor->GetMesh() != nullptr)
        g_cursor->GetMesh()->DrawParticlesOnScreen(g_cursor.get(), CursorX, CursorY);
}

uint32_t FixedInterfaceTick()
{
    return 37;
}

bool PreviewsMouse(int32_t& x, int32_t& y)
{
    x = 560;
    y = 400;
    return true;
}

class ParticlesImage : public gltest::DemoSceneGraphics
{
protected:
    void TearDown() override
    {
        g_cursor.reset();
        std::vector<CPlacedParticles*>& listed = SceneParticles();
        for (CPlacedParticles* extra : m_extra)
            listed.erase(std::remove(listed.begin(), listed.end(), extra), listed.end());
        for (CPlacedParticles* extra : m_extra)
            delete extra;
        m_extra.clear();
        gltest::DemoSceneGraphics::TearDown();
    }

    std::vector<CPlacedParticles*> m_extra;
};

TEST_F(ParticlesImage, FiresTrailGroundMarksAndCursorEffect)
{
    const testsupport::DefaultTerrain terrain;
    ASSERT_NO_FATAL_FAILURE(WritePictures(EmiterPictures()));
    SeedGameRandom(5);
    ASSERT_NO_FATAL_FAILURE(EnterScene(&SceneMesh));
    ASSERT_EQ(DemoParticleCount(), DemoParticlePlaces);
    CW* world = CGame::GetCurrentWorld();
    ASSERT_NE(world, nullptr);

    // A ribbon circling beside the fountain, drawn with the scene's effects.
    CParticlesEmiter* ribbon = LoadEmiter("Ribbon");
    ASSERT_NE(ribbon, nullptr);
    auto* trail = new CPlacedParticles;
    m_extra.push_back(trail);
    const uint16_t ground = CellLayers().height[CellIndex(66, 66)];
    trail->placePosition.SetU(66 * 256 + 128, 66 * 256 + 128, static_cast<uint16_t>(ground & 0x1FFF));
    ASSERT_EQ(trail->SetupFromMesh(nullptr, ribbon), 1);
    CMeshCache::Release(ribbon);
    SceneParticles().push_back(trail);

    // Scorch marks on the ground under an owner object (drawn by the dynamic pass with the game objects' flags).
    CParticlesEmiter* scorch = LoadEmiter("Scorch");
    ASSERT_NE(scorch, nullptr);
    auto* owner = new ParticleOwner(&scorch->GetInfo(), 62, 64);
    owner->m_particles = new CParticles(owner);
    ASSERT_EQ(owner->m_particles->SetupFromMesh(owner, scorch), 1);
    ASSERT_NE(world->AddObjectToGrid(owner), 0);

    for (int32_t tick = 0; tick < SteppedTicks; ++tick)
    {
        StepDemoParticles();
        trail->Step();
        owner->m_particles->Step();
    }
    owner->Release();

    // Flames at the cursor, scaled to the screen: the fire with its emitting sphere shrunk to a point's size (its
    // shape scales stay as they are, in pixels, when the emitter is scaled).
    CParticlesEmiter* flames = LoadEmiter("Fire");
    ASSERT_NE(flames, nullptr);
    for (const int32_t slot : {EmiterSurfaceScaleX, EmiterSurfaceScaleY, EmiterSurfaceScaleZ})
    {
        for (float& sample : flames->emitters.front()->curves.samples[slot].samples)
            sample = 0.2f;
    }
    g_cursor = SetupCursorParticles(*flames, 640);
    CMeshCache::Release(flames);
    ASSERT_NE(g_cursor, nullptr);
    for (int32_t tick = 0; tick < 30; ++tick)
        g_cursor->Step();

    GraphicsHooks hooks;
    hooks.getInterfaceTick = &FixedInterfaceTick;
    hooks.drawGameInterface = &DrawCursorEffect;
    SetGraphicsHooks(hooks);
    GetFrameSwitches().objects = 1;
    ParticlesDrawnCount() = 0;
    GraphDrawFrame(0);
    EXPECT_GT(ParticlesDrawnCount(), 0);
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_TRUE(testsupport::MatchesGolden("particles", 640, 480, pixels));
}


// The placement previews of the demo scene: a green tower with its turrets, a red tower turned a quarter, a turret on
// the cell under the mouse and a fire's particles, over the scene.
TEST_F(ParticlesImage, PlacementPreviewsOverTheDemoScene)
{
    const testsupport::DefaultTerrain terrain;
    ASSERT_NO_FATAL_FAILURE(WritePictures(EmiterPictures()));
    SeedGameRandom(5);
    ASSERT_NO_FATAL_FAILURE(EnterScene(&SceneMesh, DemoScenePreviews));
    ClearDemoParticles();
    ASSERT_EQ(&PreviewTable(), static_cast<CPreviewTable*>(&PlacementPreviews())) << "the frame's table is installed";
    ASSERT_EQ(PlacementPreviews().GetRecords().size(), static_cast<size_t>(DemoPreviewCount));
    for (int32_t tick = 0; tick < 40; ++tick)
        PlacementPreviews().StepParticles(static_cast<uint32_t>(tick), false);

    GraphicsHooks hooks;
    hooks.getInterfaceTick = &FixedInterfaceTick;
    hooks.getMousePosition = &PreviewsMouse;
    SetGraphicsHooks(hooks);
    GetFrameSwitches().objects = 1;
    // The first frame settles the scene's light; the second is compared.
    GraphDrawFrame(0);
    GraphDrawFrame(0);
    const std::vector<uint32_t> drawn = ReadBack();
    EXPECT_TRUE(testsupport::MatchesGolden("previews", 640, 480, drawn));

    // Without the previews switch the same frame differs.
    GetFrameSwitches().previewsAndSelection = 0;
    GraphDrawFrame(0);
    GetFrameSwitches().previewsAndSelection = 1;
    EXPECT_NE(ReadBack(), drawn);
}

} // namespace particlesimage
