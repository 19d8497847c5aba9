// The demo building and tank drawn through the processor mesh path, lit by a light map that brightens to the right
// and warms the right-hand side, and the tank again as an instance at scale 2, whose silhouette is twice as wide.
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainState.h"
#include "tests/graphics/DemoSceneMeshes.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"
#include "tools/meshtext/DemoMeshes.h"
#include "tools/meshtext/MeshPack.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Draws two meshes and a scaled instance of one of them in a single frame, reads the pixels back
// and checks them by silhouette width and against a golden picture. The fixture owns the meshes
// and puts the global device state back afterwards, while the free functions tell drawn pixels
// from background by colour. ClearColour must therefore stay equal to the 40, 60, 90 passed to
// GraphBeginFrame.
constexpr uint32_t ClearColour = 0x5A3C28; // red 0x28, green 0x3C, blue 0x5A

class MeshSoftware : public gltest::GlGraphics
{
protected:
    void TearDown() override
    {
        // The instance was set up from the tank's raw pointer, so it goes before the tank. It is
        // still null if a load check ended the test early, and deleting null does nothing.
        delete instance;
        hall.reset();
        tank.reset();
        // The loader keeps every mesh it loads in the preloaded list too.
        MeshReleasePreloaded();
        // These are globals shared with later tests, which would otherwise inherit this light map
        // and the forced software path.
        DeviceTerrain() = {};
        WorldTransform.SetWorld(MatrixIdentity());
        WorldTransform.SetViewProjection(MatrixIdentity());
        MeshModel() = {};
        MeshTransforms() = {};
        MeshForceSoftwarePath() = 0;
        gltest::GlGraphics::TearDown();
    }

    static PackedMesh Load(const char* name) { return testsupport::LoadDemoMesh(name); }

    static void Place(float x, float y)
    {
        WorldTransform.SetRotation(64, 0, 0);
        WorldTransform.SetTranslation(x, y, 0.0f);
    }

    PackedMesh hall;
    PackedMesh tank;
    CStaticMesh* instance = nullptr;
};

// Each channel may be off by up to 10, so red passes from 30 to 50. The top byte is ignored.
bool IsClearColour(uint32_t pixel)
{
    for (int32_t shift = 0; shift < 24; shift += 8)
    {
        const int32_t a = static_cast<int32_t>(pixel >> shift & 0xFF);
        const int32_t b = static_cast<int32_t>(ClearColour >> shift & 0xFF);
        if (std::abs(a - b) > 10)
            return false;
    }
    return true;
}

// The widest run of drawn pixels of any row between two columns.
int32_t SilhouetteWidth(const std::vector<uint32_t>& pixels, int32_t x0, int32_t x1)
{
    int32_t widest = 0;
    for (int32_t y = 0; y < 480; ++y)
    {
        int32_t left = -1;
        int32_t right = -1;
        for (int32_t x = x0; x < x1; ++x)
        {
            if (IsClearColour(pixels[static_cast<size_t>(y * 640 + x)]))
                continue;
            // The left edge stays at the first drawn pixel while the right one moves on, so holes
            // count: pixels drawn at 300 and 310 alone give 11.
            left = left < 0 ? x : left;
            right = x;
        }
        if (left >= 0)
            widest = std::max(widest, right - left + 1);
    }
    return widest;
}

TEST_F(MeshSoftware, BuildingTankAndScaledInstance)
{
    hall = Load("Demo\\Hall");
    tank = Load("Demo\\Tank");
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(tank, nullptr);
    instance = new CStaticMesh;
    instance->InitInstance(tank.get(), "", 2.0f);
    MeshForceSoftwarePath() = 1;

    gltest::LookDownAtCell16();

    DeviceTerrainState& map = DeviceTerrain();
    map.x0 = 0;
    map.y0 = 0;
    map.x1 = 31;
    map.y1 = 31;
    map.width = 32;
    map.rows = 32;
    map.lights.assign(32 * 32, {});
    for (int32_t y = 0; y < 32; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            TerrainVertexLight& l = map.lights[static_cast<size_t>(y * 32 + x)];
            // Rises from 120 in column 0 to 244 in column 31.
            l.brightness = 120.0f + 4.0f * static_cast<float>(x);
            l.fog = 255.0f;
            l.added[0] = x > 18 ? 0.6f : 0.0f;
            l.added[1] = x > 18 ? 0.3f : 0.0f;
        }
    }

    GraphSelectMeshTransform(1);
    ASSERT_EQ(GraphDriver.GraphBeginFrame(40.0f, 60.0f, 90.0f, 255.0f, 1), 1);
    GraphDriver.GraphTextureEnable(0);
    // The three placements share y and differ in x, which keeps the silhouettes in the separate
    // column ranges measured below.
    Place(11.0f, 16.0f);
    hall->Draw(nullptr, 0, 0);
    Place(16.0f, 16.0f);
    tank->Draw(nullptr, 0, 0);
    Place(21.0f, 16.0f);
    instance->Draw(nullptr, 0, 0);
    GraphDriver.GraphDrawCollectedTriangles();
    // The list is emptied by hand once drawn, so its triangles are not left for a later draw.
    Screen().collectedCount = 0;
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    const std::vector<uint32_t> pixels = ReadBack();

    const int32_t small = SilhouetteWidth(pixels, 260, 380);
    const int32_t large = SilhouetteWidth(pixels, 420, 640);
    // Stops before the division below if the tank left nothing on screen.
    ASSERT_GT(small, 5);
    // A tank 40 pixels wide allows 74 to 86 for the instance.
    EXPECT_NEAR(static_cast<double>(large) / small, 2.0, 0.15) << small << " and " << large;
    EXPECT_GT(SilhouetteWidth(pixels, 0, 240), 60); // the building
    EXPECT_EQ(WorldTransform.GetDepth(), 0);
    EXPECT_TRUE(testsupport::MatchesGolden("mesh-software", 640, 480, pixels));
}

} // namespace
