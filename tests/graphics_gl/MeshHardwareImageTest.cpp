// Meshes drawn on the device: the building, the tank and the tank at scale 2 at dusk, the building lit by its own
// lamp's light on the ground; the same scene through both paths, which must agree; and a two-bone tube bent by a
// quarter turn, whose tip lies where its bone matrices put it. The frame's beams pass over the same scene: the tank's
// head lights and the building's lamp with their beams and glows.
#include "graphics/RenderSettings.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/frame/ModelViews.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshEffectTextures.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainState.h"
#include "objects/CGeneric.h"
#include "tests/graphics/DemoSceneMeshes.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"
#include "tools/meshtext/DemoMeshes.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "tools/meshtext/MeshGenerators.h"
#include "tools/meshtext/MeshPack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{

constexpr uint32_t HardwareClear = 0x403020; // red 0x20, green 0x30, blue 0x40

bool IsBackground(uint32_t pixel)
{
    for (int32_t shift = 0; shift < 24; shift += 8)
    {
        if (std::abs(static_cast<int32_t>(pixel >> shift & 0xFF) - static_cast<int32_t>(HardwareClear >> shift & 0xFF)) >
            6)
            return false;
    }
    return true;
}

// A scene object standing on a cell: it only carries a place and a light mask.
class Standing : public CGeneric
{
public:
    ~Standing() override { m_pMesh = nullptr; }
    void At(float x, float y)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256.0f), static_cast<uint16_t>(y * 256.0f), 0);
    }
    // The mesh stays the test's; the object faces as the scene places its meshes.
    void Carry(CMesh* mesh, uint8_t direction)
    {
        m_pMesh = &mesh->GetInfo();
        m_dir.x = direction;
    }
};

DeviceTerrainState* g_lampMap = nullptr;

// The lamp's pool as the terrain would take it: every vertex within two cells gains the colour by its nearness.
void LampPool(int32_t x, int32_t y, const float* colour, float intensity)
{
    DeviceTerrainState& map = *g_lampMap;
    for (int32_t vy = 0; vy < map.rows; ++vy)
    {
        for (int32_t vx = 0; vx < map.width; ++vx)
        {
            const float dx = static_cast<float>(vx) - static_cast<float>(x) / 256.0f;
            const float dy = static_cast<float>(vy) - static_cast<float>(y) / 256.0f;
            const float share = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 2.0f) * intensity / 3.0f;
            TerrainVertexLight& l = map.lights[static_cast<size_t>(vy * map.width + vx)];
            for (int32_t c = 0; c < 3; ++c)
                l.added[c] = std::max(l.added[c], share * colour[c]);
        }
    }
}

class MeshHardwareImage : public gltest::GlGraphics
{
protected:
    void SetUp() override
    {
        gltest::GlGraphics::SetUp();
        m_setup = GraphSetupData();
    }
    void TearDown() override
    {
        ReleaseEffectTextures();
        for (CTexture* t : glows)
            TextureRelease(t);
        glows.clear();
        StaticDrawList().SetSize(0, -1, 0);
        textures.reset();
        delete instance;
        hall.reset();
        tank.reset();
        tube.reset();
        MeshReleasePreloaded();
        DeviceTerrain() = {};
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        MeshModel() = {};
        MeshTransforms() = {};
        MeshForceSoftwarePath() = 0;
        SetMeshLightAdders({});
        g_lampMap = nullptr;
        for (int32_t c = 0; c < 3; ++c)
        {
            GraphSetupData().sun[c] = m_setup.sun[c];
            GraphSetupData().meshAmbient[c] = m_setup.meshAmbient[c];
            GraphSetupData().lightDirection[c] = m_setup.lightDirection[c];
        }
        gltest::GlGraphics::TearDown();
    }

    static void Camera() { gltest::LookDownAtCell16(); }

    // A clear light map over the scene: full brightness, no fog, no added light.
    static void ClearLightMap()
    {
        DeviceTerrainState& map = DeviceTerrain();
        map.x0 = map.y0 = 0;
        map.x1 = map.y1 = 31;
        map.width = map.rows = 32;
        map.lights.assign(32 * 32, {});
        for (TerrainVertexLight& l : map.lights)
        {
            l.brightness = 255.0f;
            l.fog = 255.0f;
        }
    }

    static void Light(const float sun[3], const float ambient[3], const float direction[3])
    {
        for (int32_t c = 0; c < 3; ++c)
        {
            GraphSetupData().sun[c] = sun[c];
            GraphSetupData().meshAmbient[c] = ambient[c];
            GraphSetupData().lightDirection[c] = direction[c];
        }
    }

    // A low sun, reddish, over a bluish ambient.
    static void Dusk()
    {
        const float sun[3] = {0.8f, 0.45f, 0.25f};
        const float ambient[3] = {0.18f, 0.16f, 0.24f};
        const float direction[3] = {-0.8f, 0.3f, 0.35f};
        Light(sun, ambient, direction);
    }

    static void Place(float x, float y)
    {
        WorldTransform.SetRotation(64, 0, 0);
        WorldTransform.SetTranslation(x, y, 0.0f);
    }

    void LoadScene()
    {
        hall = testsupport::LoadDemoMesh("Demo\\Hall");
        tank = testsupport::LoadDemoMesh("Demo\\Tank");
        ASSERT_NE(hall, nullptr);
        ASSERT_NE(tank, nullptr);
        instance = new CStaticMesh;
        instance->InitInstance(tank.get(), "", 2.0f);
    }

    std::vector<uint32_t> DrawScene(CGeneric* hallObject)
    {
        GraphSelectMeshTransform(1);
        EXPECT_EQ(GraphDriver.GraphBeginFrame(32.0f, 48.0f, 64.0f, 255.0f, 1), 1);
        GraphDriver.GraphTextureEnable(0);
        Place(11.0f, 16.0f);
        hall->Draw(hallObject, 0, 1);
        Place(16.0f, 16.0f);
        tank->Draw(nullptr, 0, 1);
        Place(21.0f, 16.0f);
        instance->Draw(nullptr, 0, 1);
        GraphDriver.GraphDrawCollectedTriangles();
        Screen().collectedCount = 0;
        EXPECT_EQ(GraphDriver.GraphEndFrame(1), 1);
        EXPECT_EQ(WorldTransform.GetDepth(), 0);
        return ReadBack();
    }

    // The beams' and glows' pictures under the names the graphics start loads them by: a soft round glow, white.
    void MakeLightTextures()
    {
        textures = std::make_unique<CTextureManager>();
        for (const char* name : {"Textures\\HeadLight.tex", "Textures\\HeadLightAlpha.tex", "Textures\\Light.tex",
                                 "Textures\\Light2.tex", "Textures\\Snow.tex"})
        {
            CTexture* t = TextureCreate(32, 32, 1, CTexture::FlagAlpha, name, -1);
            uint32_t* pixels = t->GetFrame(0)->Lock();
            for (int32_t y = 0; y < 32; ++y)
            {
                for (int32_t x = 0; x < 32; ++x)
                {
                    const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
                    const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
                    const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                    const auto alpha = static_cast<uint32_t>(a * a * 255.0f);
                    pixels[y * 32 + x] = alpha << 24 | 0xFFFFFFu;
                }
            }
            t->GetFrame(0)->Unlock();
            glows.push_back(t);
        }
        ASSERT_EQ(LoadEffectTextures(), 1);
    }

    std::unique_ptr<CTextureManager> textures;
    std::vector<CTexture*> glows;
    PackedMesh hall;
    PackedMesh tank;
    PackedMesh tube;
    CStaticMesh* instance = nullptr;
    GraphSetupState m_setup;
};

TEST_F(MeshHardwareImage, TheSceneAtDuskWithTheBuildingsLamp)
{
    LoadScene();
    Camera();
    ClearLightMap();
    Dusk();
    // The building's lamp lights the ground under it, and the building takes that light.
    Standing building;
    building.At(11.0f, 16.0f);
    g_lampMap = &DeviceTerrain();
    SetMeshLightAdders({&LampPool, &LampPool});
    hall->AddLights(&building);
    const std::vector<uint32_t> pixels = DrawScene(&building);
    int32_t covered = 0;
    for (const uint32_t p : pixels)
        covered += IsBackground(p) ? 0 : 1;
    EXPECT_GT(covered, 5000);
    EXPECT_TRUE(testsupport::MatchesGolden("mesh-hardware", 640, 480, pixels));
}

// The frame's beams pass at dusk: the building's lamp and the tank's two head lights light the ground (collection)
// and show their beams and glows over the drawn meshes, fog off around the pass.
TEST_F(MeshHardwareImage, TheBeamsPassShowsTheHeadLightsAndTheLampAtDusk)
{
    MakeLightTextures();
    LoadScene();
    Camera();
    ClearLightMap();
    Dusk();
    Standing building;
    building.At(11.0f, 16.0f);
    building.Carry(hall.get(), 64);
    Standing vehicle;
    vehicle.At(16.0f, 16.0f);
    vehicle.Carry(tank.get(), 64);
    g_lampMap = &DeviceTerrain();
    SetMeshLightAdders({&LampPool, &LampPool});
    hall->AddLights(&building);
    tank->AddLights(&vehicle);
    StaticDrawList().Add(&building);
    StaticDrawList().Add(&vehicle);

    const auto frame = [&](int32_t meshSpots)
    {
        RenderSettings().meshSpots = meshSpots;
        GraphSelectMeshTransform(1);
        EXPECT_EQ(GraphDriver.GraphBeginFrame(32.0f, 48.0f, 64.0f, 255.0f, 1), 1);
        GraphDriver.GraphTextureEnable(0);
        Place(11.0f, 16.0f);
        hall->Draw(&building, 0, 1);
        Place(16.0f, 16.0f);
        tank->Draw(&vehicle, 0, 1);
        Place(21.0f, 16.0f);
        instance->Draw(nullptr, 0, 1);
        GraphDriver.GraphFog(0);
        GraphDrawHeadLightBeams();
        GraphDriver.GraphFog(1);
        GraphDriver.GraphFlushParticles(1, 1); // the batched beams and glows, as the frame flushes them
        GraphDriver.GraphDrawCollectedTriangles();
        Screen().collectedCount = 0;
        EXPECT_EQ(GraphDriver.GraphEndFrame(1), 1);
        EXPECT_EQ(WorldTransform.GetDepth(), 0);
        return ReadBack();
    };
    const int32_t savedSpots = RenderSettings().meshSpots;
    const std::vector<uint32_t> dark = frame(0);
    const std::vector<uint32_t> pixels = frame(1);
    RenderSettings().meshSpots = savedSpots;
    // The beams and glows brighten the picture where they lie; without them it is the plain scene.
    int32_t brighter = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        int32_t gain = 0;
        for (int32_t shift = 0; shift < 24; shift += 8)
            gain += static_cast<int32_t>(pixels[i] >> shift & 0xFF) - static_cast<int32_t>(dark[i] >> shift & 0xFF);
        brighter += gain > 24 ? 1 : 0;
    }
    EXPECT_GT(brighter, 200);
    EXPECT_TRUE(testsupport::MatchesGolden("beams", 640, 480, pixels));
}

// Both paths light each vertex by the sun and the ambient colour (no light map colour, full brightness, no fog):
// at least 95 in 100 of the pixels either path covers must agree within 12 per channel.
TEST_F(MeshHardwareImage, BothPathsDrawTheSameScene)
{
    LoadScene();
    Camera();
    ClearLightMap();
    const float sun[3] = {0.6f, 0.55f, 0.5f};
    const float ambient[3] = {0.3f, 0.3f, 0.35f};
    const float direction[3] = {-0.5f, 0.4f, 0.77f};
    Light(sun, ambient, direction);
    MeshForceSoftwarePath() = 1;
    const std::vector<uint32_t> software = DrawScene(nullptr);
    MeshForceSoftwarePath() = 0;
    const std::vector<uint32_t> hardware = DrawScene(nullptr);
    int32_t covered = 0;
    int32_t agreeing = 0;
    for (size_t i = 0; i < software.size(); ++i)
    {
        if (IsBackground(software[i]) && IsBackground(hardware[i]))
            continue;
        ++covered;
        bool close = true;
        for (int32_t shift = 0; shift < 24; shift += 8)
            close = close && std::abs(static_cast<int32_t>(software[i] >> shift & 0xFF) -
                                      static_cast<int32_t>(hardware[i] >> shift & 0xFF)) <= 12;
        agreeing += close ? 1 : 0;
    }
    ASSERT_GT(covered, 5000);
    EXPECT_GE(static_cast<double>(agreeing) / covered, 0.95) << agreeing << " of " << covered;
}

TEST_F(MeshHardwareImage, ABentTubesTipIsWhereItsBonesPutIt)
{
    tube = LoadAodText(WriteAod(MakeTube2Model("DemoSkin.tex")), "Test\\Tube");
    ASSERT_NE(tube, nullptr);
    ASSERT_NE(tube->m_root.m_dwFlags & CMeshObject::FlagSkinned, 0u);
    for (CMeshObject* o = &tube->m_root; o != nullptr; o = o->m_pNext)
        HoldMeshTexture(o->m_pTexture, nullptr);
    tube->m_aMaterials.SetSize(0);
    // The upper bone turned a quarter about x at every frame.
    CMeshObject* upper = nullptr;
    for (CMeshObject* o = &tube->m_root; o != nullptr; o = o->m_pNext)
        upper = o->m_strName == "Upper" ? o : upper;
    ASSERT_NE(upper, nullptr);
    ASSERT_FALSE(upper->m_aRotations.IsEmpty());
    Mat4 quarter = MatrixIdentity();
    quarter.m[1][1] = 0.0f;
    quarter.m[1][2] = 1.0f;
    quarter.m[2][1] = -1.0f;
    quarter.m[2][2] = 0.0f;
    for (int32_t i = 0; i < upper->m_aRotations.GetSize(); ++i)
        upper->m_aRotations[i] = quarter;

    // Seen from the side (from +x), 40 pixels a cell, the tube's foot at the screen's middle.
    const Mat4 view = MatrixLookAtLH({30.0f, 16.0f, 1.0f}, {16.0f, 16.0f, 1.0f}, {0.0f, 0.0f, 1.0f});
    Mat4 ortho = MatrixIdentity();
    ortho.m[0][0] = 1.0f / 8.0f;
    ortho.m[1][1] = 1.0f / 6.0f;
    ortho.m[2][2] = 1.0f / 99.0f;
    ortho.m[3][2] = -1.0f / 99.0f;
    const Mat4 vp = MatrixMultiply(view, ortho);
    WorldTransform.SetViewProjection(vp);
    Projection().viewport = {320.0f, 240.0f, 320.0f, 240.0f, 320.0f, -240.0f};
    ClearLightMap();
    const float sun[3] = {0.6f, 0.6f, 0.6f};
    const float ambient[3] = {0.4f, 0.4f, 0.4f};
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    Light(sun, ambient, direction);

    ASSERT_EQ(GraphDriver.GraphBeginFrame(32.0f, 48.0f, 64.0f, 255.0f, 1), 1);
    GraphDriver.GraphTextureEnable(0);
    WorldTransform.SetRotation(64, 0, 0);
    WorldTransform.SetTranslation(16.0f, 16.0f, 0.0f);
    tube->Draw(nullptr, 0, 1);
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    const std::vector<uint32_t> pixels = ReadBack();

    // The tip as the last bone matrix carries the tube's top, placed at the tube's foot.
    ASSERT_EQ(tube->m_root.m_aBoneMatrices.GetSize(), 2);
    const Vec4 top = TransformPoint({0.0f, 0.0f, 2.0f}, tube->m_root.m_aBoneMatrices[1]);
    const auto screen = [&](float x, float y, float z)
    {
        const Vec4 c = TransformPoint({x, y, z}, vp);
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(320.0f + 320.0f * c.x / c.w),
                                           static_cast<int32_t>(240.0f - 240.0f * c.y / c.w)};
    };
    const auto [tipX, tipY] = screen(16.0f + top.x, 16.0f + top.y, top.z);
    const auto [straightX, straightY] = screen(16.0f, 16.0f, 2.0f);
    const auto coveredNear = [&](int32_t x, int32_t y)
    {
        int32_t n = 0;
        for (int32_t dy = -6; dy <= 6; ++dy)
        {
            for (int32_t dx = -6; dx <= 6; ++dx)
            {
                const int32_t px = std::clamp(x + dx, 0, 639);
                const int32_t py = std::clamp(y + dy, 0, 479);
                n += IsBackground(pixels[static_cast<size_t>(py * 640 + px)]) ? 0 : 1;
            }
        }
        return n;
    };
    EXPECT_GT(std::abs(top.y), 0.9f) << "the bone turns the top sideways";
    EXPECT_NEAR(top.z, 1.0f, 0.1f);
    EXPECT_GT(coveredNear(tipX, tipY), 20) << tipX << "," << tipY;
    EXPECT_EQ(coveredNear(straightX, straightY - 4), 0) << "nothing stands where the straight tube's top was";
}


// Model views in windows over a grey screen, each with a light of its own: the demo tank turned towards the viewer,
// the walker, and the tower carrying its turret on one platform and a fire on the other.
TEST_F(MeshHardwareImage, ModelViewsShowModelsInWindowsOfTheirOwn)
{
    LoadScene();
    const PackedMesh walker = testsupport::LoadDemoMesh("Walker");
    const PackedMesh tower = testsupport::LoadDemoMesh("Demo\\Tower");
    const PackedMesh turret = testsupport::LoadDemoMesh("Demo\\Turret");
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(turret, nullptr);
    CParticlesEmiter* fireMesh = LoadEmiterText(MakeEmiterText("fire"), "Fire");
    ASSERT_NE(fireMesh, nullptr);
    CPlacedParticles fire;
    ASSERT_EQ(fire.SetupFromMesh(nullptr, fireMesh), 1);
    for (int32_t tick = 0; tick < 30; ++tick)
        fire.Step();

    struct Window
    {
        CMesh* model;
        CMesh* attachments[2];
        CParticleSet* particles[2];
        int32_t rect[4];
        uint32_t light;
        uint32_t ambient;
        float yaw;
        float distance;
    };
    const Window windows[] = {
        {tank.get(), {}, {}, {20, 30, 310, 250}, 0x00C0E0FF, 0x00302020, 0.8f, 4.0f},
        {walker.get(), {}, {}, {330, 30, 620, 250}, 0x0080FF80, 0x00402020, 2.4f, 8.0f},
        {tower.get(), {turret.get(), fireMesh}, {nullptr, &fire}, {170, 260, 470, 470}, 0x00FFFFFF, 0x00303030, 0.4f, 12.0f},
    };
    GraphSelectMeshTransform(1);
    ASSERT_EQ(GraphDriver.GraphBeginFrame(128.0f, 128.0f, 128.0f, 255.0f, 1), 1);
    GraphDriver.GraphTextureEnable(0);
    GraphModelViewBegin();
    for (const Window& w : windows)
    {
        CMeshInfo* meshes[9] = {&w.model->GetInfo()};
        CParticleSet* particles[9] = {};
        for (int32_t g = 0; g < 2; ++g)
        {
            meshes[g + 1] = w.attachments[g] != nullptr ? &w.attachments[g]->GetInfo() : nullptr;
            particles[g + 1] = w.particles[g];
        }
        GraphModelViewSetLights(w.light, w.ambient, -0.5f, 0.4f, 0.77f);
        ModelViewPlacement placement;
        std::copy(std::begin(w.rect), std::end(w.rect), placement.rect);
        placement.distance = w.distance;
        placement.angle1 = 0.3f;
        placement.angle2 = 0.9f;
        placement.yaw = w.yaw;
        EXPECT_EQ(GraphModelViewDraw(meshes, particles, placement), 1);
    }
    GraphModelViewEnd();
    Screen().collectedCount = 0;
    EXPECT_EQ(GraphDriver.GraphEndFrame(1), 1);
    EXPECT_EQ(WorldTransform.GetDepth(), 0);
    const std::vector<uint32_t> pixels = ReadBack();
    CMeshCache::Release(fireMesh);
    // Each window shows its model: its middle differs from the grey around the windows.
    int32_t covered = 0;
    for (const uint32_t p : pixels)
        covered += (p & 0xFFFFFF) != 0x808080 ? 1 : 0;
    EXPECT_GT(covered, 3000);
    EXPECT_TRUE(testsupport::MatchesGolden("model-views", 640, 480, pixels));
}

} // namespace
