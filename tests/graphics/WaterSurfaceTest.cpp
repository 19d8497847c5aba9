// The water half of the terrain translation and the wave offsets of its vertices.
#include "graphics/GraphicsHooks.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "graphics/terrain/WaterSurface.h"
#include "tests/graphics/TerrainQuadsFixture.h"

#include <cmath>

namespace graphicstest
{
namespace
{

uint32_t s_waterTick = 0;

uint32_t WaterTestTick()
{
    return s_waterTick;
}

// The quads fixture with an interface tick of the test's choice and its own light of the view.
class WaterSurfaceTest : public TerrainQuadsFixture
{
protected:
    void SetUp() override
    {
        TerrainQuadsFixture::SetUp();
        m_savedLight = GetLightState();
        m_savedHooks = GetGraphicsHooks();
        GraphicsHooks hooks = m_savedHooks;
        hooks.getInterfaceTick = &WaterTestTick;
        SetGraphicsHooks(hooks);
        s_waterTick = 0;
    }
    void TearDown() override
    {
        SetGraphicsHooks(m_savedHooks);
        GetLightState() = m_savedLight;
        world->m_rect = {0, 0, 16, 16};
        TerrainQuadsFixture::TearDown();
    }

    // Water surface at height 2 (512) over ground 0 at vertex (x, y), its corner marked as showing water.
    static void Flood(int32_t x, int32_t y)
    {
        CellLayers().height[CellIndex(x, y)] = 0;
        CellLayers().water[CellIndex(x, y)] = 512;
        TerrainState().cellMarks[x * 256 + y] |= 4;
    }
    static void Translate()
    {
        TerrainQuadStore::Instance().Reset();
        TerrainTranslate(1, 1, 0, 1);
    }
    static const TerrainVertexScreen& Screen(int32_t x, int32_t y)
    {
        return TerrainState().screen[static_cast<size_t>(TerrainVertexIndex(x, y))];
    }
    static WaterWaveCell& Wave(int32_t x, int32_t y) { return WaterWaveCells()[x * 256 + y]; }
    static const std::vector<WaterVertex>& Mesh() { return WaterSurface().vertices; }
    static const std::vector<uint16_t>& MeshIndices() { return WaterSurface().indices; }

private:
    RendererLightState m_savedLight;
    GraphicsHooks m_savedHooks;
};

TEST_F(WaterSurfaceTest, WaveRecordsMoveVerticesByPhaseAndAmplitude)
{
    EXPECT_EQ(TerrainWavePhase(0), 0u);
    EXPECT_EQ(TerrainWavePhase(1), 4u);
    EXPECT_EQ(TerrainWavePhase(100), 160u); // 416.9 wraps
    // Records count from the world's corner, x-major: vertex (2, 1) of a world at (1, 0) is record 1 x 256 + 1.
    world->m_rect = {1, 0, 16, 16};
    const struct
    {
        int32_t phase;
        float amplitude;
        uint32_t tick;
        float x;
        float y;
    } cases[] = {
        {0, 0.0f, 0, 250.0f, 150.0f},   // still
        {0, 0.5f, 0, 250.0f, 200.0f},   // cos 1: along y
        {64, 0.5f, 0, 300.0f, 150.0f},  // sin 1: along x
        {0x1C0, 0.5f, 1, 250.0f, 200.0f}, // low byte 192 plus phase 4 of tick 1 ... turns to 196
    };
    for (const auto& c : cases)
    {
        Wave(1, 1) = {c.phase, c.amplitude, 0, 0};
        s_waterTick = c.tick;
        Translate();
        const uint32_t k = (static_cast<uint32_t>(c.phase) + TerrainWavePhase(c.tick)) & 0xFF;
        const float x = c.amplitude == 0.0f ? 250.0f : 250.0f + SinTable[k] * c.amplitude * 100.0f;
        const float y = c.amplitude == 0.0f ? 150.0f : 150.0f + CosTable[k] * c.amplitude * 100.0f;
        EXPECT_FLOAT_EQ(Screen(2, 1).x, x) << c.phase;
        EXPECT_FLOAT_EQ(Screen(2, 1).y, y) << c.phase;
        if (c.tick == 0)
        {
            EXPECT_NEAR(Screen(2, 1).x, c.x, 1e-3f) << c.phase;
            EXPECT_NEAR(Screen(2, 1).y, c.y, 1e-3f) << c.phase;
        }
        EXPECT_FLOAT_EQ(Screen(1, 1).x, 150.0f); // its neighbour, record 0 x 256 + 1, stays
    }
}

TEST_F(WaterSurfaceTest, CellsAtAndBesideTheWaterMakeTheMesh)
{
    MakeView(8);
    Flood(4, 4);
    CellLayers().cellWord[CellIndex(2, 2)] = 1u << 20; // dry margin cell
    CellLayers().cellWord[CellIndex(3, 3)] = 1u << 20; // corner (4, 4) under water
    Translate();
    // Cells (2..4, 2..4): the cell at the water and a margin of one cell left of and above it.
    ASSERT_EQ(Mesh().size(), 9u * 4u);
    ASSERT_EQ(MeshIndices().size(), 9u * 6u);
    EXPECT_EQ(Mesh()[0].x, 2.0f);
    EXPECT_EQ(Mesh()[0].y, 2.0f);
    EXPECT_EQ(Mesh()[35].x, 5.0f);
    EXPECT_EQ(Mesh()[35].y, 5.0f);
    const std::vector<uint16_t> second(MeshIndices().begin() + 6, MeshIndices().begin() + 12);
    EXPECT_EQ(second, (std::vector<uint16_t>{4, 5, 6, 6, 5, 7}));
    // The dry margin cell shows its symbol twice (land and water); the wet one only on the water.
    EXPECT_EQ(QuadsOf(symbols), 3);
    // Colours from the fog factor 200 of the corner, the sun's highlight added to the specular colour.
    EXPECT_EQ(Mesh()[0].diffuse, 0xC8C8C8C8u);
    EXPECT_EQ(Mesh()[0].specular, (200u << 24) + WaterSurface().vertexSpecular[static_cast<size_t>(TerrainVertexIndex(2, 2))]);
    EXPECT_EQ(Mesh()[0].nz, 1.0f);
}

TEST_F(WaterSurfaceTest, WetCornersWaveOnlyInsideTheWaterAndDryOnesBob)
{
    MakeView(8);
    for (int32_t x = 3; x <= 5; ++x)
    {
        for (int32_t y = 3; y <= 5; ++y)
            Flood(x, y);
    }
    Wave(4, 4).phase = 0;         // cos 1: 0.05 along y
    Wave(3, 4).phase = 64;        // would move along x, but (2, 4) is dry
    Wave(1, 1).edgePhase = 128;   // dry corner: cos -1 bobs 0.04 down
    Translate();
    EXPECT_NEAR(Screen(4, 4).y, 4.05f * 100.0f + 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Screen(4, 4).x, 450.0f);
    EXPECT_FLOAT_EQ(Screen(4, 4).depth, 2.0f); // re-projected at the water surface
    EXPECT_FLOAT_EQ(Screen(3, 4).x, 350.0f);
    EXPECT_FLOAT_EQ(Screen(3, 4).y, 450.0f);
    EXPECT_FLOAT_EQ(Screen(3, 4).depth, 2.0f);
    // The mesh keeps the unmoved positions. Cell (1, 1), whose lower right neighbour touches the water, is the first
    // of the mesh.
    bool found = false;
    for (const WaterVertex& v : Mesh())
    {
        if (v.x == 4.0f && v.y == 4.0f)
        {
            EXPECT_EQ(v.z, 2.0f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_NEAR(Mesh()[0].z, -0.04f, 1e-6f);
    EXPECT_FLOAT_EQ(Screen(1, 1).y, 150.0f); // a dry corner keeps its screen position
}

TEST_F(WaterSurfaceTest, LargeViewsWrapTheIndexBaseAndScaleTheMapCoordinates)
{
    EXPECT_EQ(WaterMapSpan(1), 1);
    EXPECT_EQ(WaterMapSpan(2), 2);
    EXPECT_EQ(WaterMapSpan(3), 4);
    EXPECT_EQ(WaterMapSpan(100), 128);
    EXPECT_EQ(WaterMapSpan(256), 256);
    EXPECT_EQ(WaterMapSpan(512), 512);
    EXPECT_EQ(WaterMapSpan(513), 513);

    world->m_rect = {0, 0, 100, 100};
    MakeView(64);
    for (int32_t x = 0; x < 64; ++x)
    {
        for (int32_t y = 0; y < 64; ++y)
            TerrainState().cellMarks[x * 256 + y] |= 4;
    }
    Translate();
    ASSERT_EQ(Mesh().size(), 63u * 63u * 4u);
    // Cell 2,500 is the last of the first run of 10,000 vertices; cell 2,501 starts again at 0.
    EXPECT_EQ(MeshIndices()[2499 * 6], 9996);
    EXPECT_EQ(MeshIndices()[2500 * 6], 0);
    EXPECT_EQ(MeshIndices()[2500 * 6 + 5], 3);
    // Cell (9, 0): surface pair repeating every 8 cells, map pair in steps of 1/128.
    const WaterVertex* cell = &Mesh()[9 * 4];
    EXPECT_FLOAT_EQ(cell[0].u0, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(cell[3].u0, 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(cell[3].v0, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(cell[0].u1, 9.0f / 128.0f);
    EXPECT_FLOAT_EQ(cell[2].u1, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(cell[1].v1, 1.0f / 128.0f);
    const float cellPair[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(cell[k].u2, cellPair[k][0]) << k;
        EXPECT_EQ(cell[k].v2, cellPair[k][1]) << k;
    }
}

TEST_F(WaterSurfaceTest, ArrowsOnWaterCellsAreNotSplitDiagonally)
{
    MakeView(8);
    Flood(4, 4);
    // The link of (3, 3) shows on (3, 3), under water, and on the dry cell (3, 2) above, which borders the water
    // and so gets a land and a water arrow.
    CellLayers().cellWord[CellIndex(3, 3)] = 0x10;
    CellLayers().tileWord[CellIndex(3, 2)] = 0x8000;
    CellLayers().tileWord[CellIndex(3, 3)] = 0x8000;
    Translate();
    ASSERT_EQ(QuadsOf(arrows, 1), 3);
    TerrainQuadStore::Instance().UnlockAll();
    for (int32_t b = 0; b < Store().GetCount(); ++b)
    {
        if (Store().GetTexture(b) != arrows)
            continue;
        const uint16_t* idx = Indices() + b * 96;
        EXPECT_EQ(idx[2], idx[0] + 1); // the land quad follows its tile's diagonal
        EXPECT_EQ(idx[6 + 2], idx[6] + 3);
        EXPECT_EQ(idx[12 + 2], idx[12] + 3);
    }
}

TEST_F(WaterSurfaceTest, AViewAtTheMapsLastColumnTreatsTheCellsBeyondAsDry)
{
    MakeView(4, 252, 252);
    for (int32_t v = 252; v <= 255; ++v)
    {
        Flood(255, v);
        Flood(v, 255);
    }
    Translate();
    // Every cell but (252, 252), whose neighbours stay clear of row and column 255.
    EXPECT_EQ(Mesh().size(), 8u * 4u);
}

TEST_F(WaterSurfaceTest, WaterColourAndTheSunsHighlight)
{
    RendererLightState& light = GetLightState();
    const float ambient[3] = {0.2f, 0.2f, 0.2f};
    const float sun[3] = {1.0f, 0.5f, 0.0f};
    std::copy(std::begin(ambient), std::end(ambient), light.ambient);
    std::copy(std::begin(sun), std::end(sun), light.sunColor);
    const struct
    {
        float lz;
        float factorRed;
        float expected[3];
    } cases[] = {
        {0.8f, 1.0f, {255.0f, 153.0f, 51.0f}}, // 1.0 clamped, 0.6, 0.2
        {-0.5f, 1.0f, {51.0f, 51.0f, 51.0f}},  // a sun below the horizon adds nothing
        {0.8f, 0.5f, {127.5f, 153.0f, 51.0f}},
    };
    for (const auto& c : cases)
    {
        light.sunDirection[0] = 0.0f;
        light.sunDirection[1] = std::sqrt(1.0f - c.lz * c.lz);
        light.sunDirection[2] = c.lz;
        WaterSurface().colorFactor[0] = c.factorRed;
        WaterSurface().alpha = 128.0f;
        Translate();
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(WaterSurface().color[k], c.expected[k], 1e-3f) << c.lz << " " << k;
        EXPECT_EQ(WaterSurface().color[3], 128.0f);
    }

    // The sun overhead, the eye 10 units above vertex (2, 2): straight down it is strongest.
    light.sunDirection[0] = light.sunDirection[1] = 0.0f;
    light.sunDirection[2] = 1.0f;
    CCamera& camera = ::Projection().currentCamera;
    camera.x = 2.0f;
    camera.y = 2.0f;
    camera.height = 10.0f;
    camera.distance = 0.0f;
    Translate();
    const std::vector<uint32_t>& s = WaterSurface().vertexSpecular;
    ASSERT_EQ(s.size(), static_cast<size_t>(Side * Side));
    EXPECT_EQ(s[static_cast<size_t>(TerrainVertexIndex(2, 2))], 0x00FFFFFFu);
    const uint32_t aside = s[static_cast<size_t>(TerrainVertexIndex(1, 2))];
    EXPECT_LT(aside, 0x00FFFFFFu);
    EXPECT_EQ(aside % 0x010101u, 0u);
    EXPECT_LT(s[static_cast<size_t>(TerrainVertexIndex(0, 0))], aside);
}

} // namespace
} // namespace graphicstest
