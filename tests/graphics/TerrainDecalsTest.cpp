// Textures laid over the terrain: coverage, mapping, colours, fog and the two ways of drawing.
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TerrainDecals.h"
#include "tests/graphics/TerrainQuadsFixture.h"

namespace graphicstest
{
namespace
{

// Prepares terrain vertices that are already on the screen, lets the tests queue decals through
// the driver, and reads the resulting vertices back. Grid corner (x, y) lies on pixel (100 x + 50,
// 100 y + 50) with every colour channel at 200, so expected positions and colours can be worked
// out by hand.
class TerrainDecals : public TerrainQuadsFixture
{
protected:
    void SetUp() override
    {
        TerrainQuadsFixture::SetUp();
        // The view as the translation leaves it: pixels, depths and 0..255 colours.
        for (int32_t y = 0; y < Side; ++y)
        {
            for (int32_t x = 0; x < Side; ++x)
            {
                const auto i = static_cast<size_t>(TerrainVertexIndex(x, y));
                TerrainState().screen[i] = {100.0f * static_cast<float>(x) + 50.0f,
                                            100.0f * static_cast<float>(y) + 50.0f, 0.5f, 0.0f};
                TerrainState().colors[i] = {200.0f, 200.0f, 200.0f};
            }
        }
        // Empties the shared quad store, so that counts and returned quad numbers start from 0 in
        // each test.
        TerrainQuadStore::Instance().Reset();
    }

    // A mapping of cell (1, 1), origin (1, 1), direction 0, width and height 2, queued under the tile texture.
    TerrainMapping CellOne() const
    {
        TerrainMapping m;
        m.texture = tiles;
        m.selector = 3;
        m.x0 = 1;
        m.y0 = 1;
        m.x1 = 2;
        m.y1 = 2;
        m.cx = 1.0f;
        m.cy = 1.0f;
        m.extents[2] = 2.0f;
        m.extents[3] = 2.0f;
        return m;
    }
    // Call this after the last draw and after any check of the store; the vertices are read
    // through the pointer it returns.
    const ScreenVertex* Queued()
    {
        GraphDriver.GraphDrawTerrainQuads(QuadsUnlock);
        return Vertices();
    }
};

TEST_F(TerrainDecals, NothingOutsideTheViewOrWithoutCoverageOrExtent)
{
    TerrainDecal outside;
    outside.mapping = CellOne();
    outside.mapping.x0 = 10;
    outside.mapping.x1 = 12;
    TerrainDecal flat;
    flat.mapping = CellOne();
    flat.mapping.extents[2] = 0.0f;
    TerrainDecal tall;
    tall.mapping = CellOne();
    tall.mapping.extents[3] = 0.0f;
    // Each decal breaks one condition only: its place, its width or its height. -1 says that
    // nothing was queued.
    for (const TerrainDecal* decal : {&outside, &flat, &tall})
        EXPECT_EQ(GraphDriver.GraphDrawTerrainDecal(decal), -1);
    EXPECT_EQ(Store().GetCount(), 0);

    // Corners flagged only as searched (or not at all) are not covered.
    for (const int32_t x : {1, 2})
    {
        for (const int32_t y : {1, 2})
            TerrainState().cellMarks[x * 256 + y] = 1;
    }
    // Three corners keep mark 1 and this one has none, so both kinds of uncovered corner are tried
    // together.
    TerrainState().cellMarks[2 * 256 + 2] = 0;
    MappedTexture mapped;
    mapped.mapping = CellOne();
    EXPECT_EQ(GraphDriver.GraphDrawMappedTexture(&mapped), -1);
    EXPECT_EQ(Store().GetCount(), 0);
}

TEST_F(TerrainDecals, CornersMapAroundTheOrigin)
{
    TerrainDecal decal;
    decal.mapping = CellOne();
    MappedTexture masked;
    masked.mapping = CellOne();
    const int32_t head = GraphDriver.GraphDrawTerrainDecal(&decal);
    EXPECT_EQ(head, 0);
    // The second quad gets number 1, and its vertices start at 64.
    EXPECT_EQ(GraphDriver.GraphDrawMappedTextureMasked(&masked), 1);
    EXPECT_EQ(Store().GetFrame(0), 3);
    const ScreenVertex* v = Queued();
    // Corner 2 is (2, 1), corner 1 is (1, 2).
    const struct
    {
        int32_t vertex;
        float u;
        float v;
    } cases[] = {
        {2, 1.5f, 0.0f}, {1, 1.0f, -0.5f}, {0, 1.0f, 0.0f}, // the decal
        {64 + 2, -0.5f, 0.0f}, {64 + 1, 0.0f, -0.5f},        // the masked form
    };
    // With an extent of 2, one cell spans half the texture. One cell along x takes the decal's u
    // from 1 to 1.5 but the masked form's from 0 to -0.5; one cell along y takes v from 0 to -0.5
    // in both.
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(v[c.vertex].u, c.u) << c.vertex;
        EXPECT_FLOAT_EQ(v[c.vertex].v, c.v) << c.vertex;
    }
    EXPECT_EQ(v[0].x, 150.0f);
    EXPECT_EQ(v[3].y, 250.0f);
    EXPECT_EQ(v[64].diffuse, 0xFFFFFFFFu);
    // The masked form carries the fog value without any flag, whereas a decal has it only with
    // `fog` set and 0xFF otherwise.
    EXPECT_EQ(v[64].specular, 200u << 24);
}

TEST_F(TerrainDecals, ColoursTintAndFog)
{
    // Only corner (1, 1) is tinted, so the other corners of the same quad show the plain terrain
    // colour.
    CellLayers().tint[CellIndex(1, 1)] = 0x00FF8000u;
    TerrainDecal tinted;
    tinted.mapping = CellOne();
    tinted.tint = 1;
    // Rounds to 128, the 0x80 in the top byte of the diffuse colours below.
    tinted.alpha = 127.6f;
    TerrainDecal fogged = tinted;
    fogged.tint = 0;
    fogged.fog = 1;
    MappedTexture colored;
    colored.mapping = CellOne();
    // Rounds down to 0x0A. The channels left alone stay at 255, which also shows that the
    // terrain's 200 does not enter a mapped texture's colour.
    colored.color[0] = 10.4f;
    colored.color[3] = 64.0f;
    GraphDriver.GraphDrawTerrainDecal(&tinted);
    GraphDriver.GraphDrawTerrainDecal(&fogged);
    GraphDriver.GraphDrawMappedTexture(&colored);
    const ScreenVertex* v = Queued();
    EXPECT_EQ(v[0].diffuse, 0x80C86400u);  // red 200, green round(200 x 128 / 255) = 100, blue 0
    EXPECT_EQ(v[1].diffuse, 0x80C8C8C8u);  // corner (1, 2) has no tint
    EXPECT_EQ(v[0].specular, 0xFF000000u); // no fog flag
    EXPECT_EQ(v[64].diffuse, 0x80C8C8C8u);
    EXPECT_EQ(v[64].specular, 200u << 24);
    EXPECT_EQ(v[128].diffuse, 0x400AFFFFu);
}

TEST_F(TerrainDecals, WithoutATextureEachCellIsDrawnAtOnce)
{
    MappedTexture mapped;
    mapped.mapping = CellOne();
    mapped.mapping.texture = nullptr;
    mapped.mapping.x0 = 0;
    mapped.mapping.x1 = 3;
    // Drops the lines logged so far, so that only this draw is counted.
    Device().ClearLog();
    // Here -1 means that no quad was queued, not that nothing was drawn: corners 0 to 3 by 1 to 2
    // enclose three cells, each with its own DrawIndexed call.
    EXPECT_EQ(GraphDriver.GraphDrawMappedTexture(&mapped), -1);
    EXPECT_EQ(Store().GetCount(), 0);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 3);
}

} // namespace
} // namespace graphicstest
