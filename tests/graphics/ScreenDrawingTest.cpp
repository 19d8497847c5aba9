// Screen-space triangles, rectangles, polygons and collected triangles on the recording device.
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/graphics/GraphicsFixture.h"

#include <array>

namespace graphicstest
{
namespace
{

using Corners = std::array<GraphTriangleVertex, 3>;

// Builds a triangle whose three corners share one depth. Only x, y and z are written; colour, fog,
// w and texture coordinates keep what GraphTriangleVertex gives them, so a test that checks those
// sets them afterwards.
Corners At(float x0, float y0, float x1, float y1, float x2, float y2, float z = 0.5f)
{
    Corners c;
    const float xs[3] = {x0, x1, x2};
    const float ys[3] = {y0, y1, y2};
    for (int32_t i = 0; i < 3; ++i)
    {
        c[i].x = xs[i];
        c[i].y = ys[i];
        c[i].z = z;
    }
    return c;
}

// Starts the recording device for each test and reads back what the drawing calls left in the
// shared quad batch. The batch and the depth range outlive a single test, so TearDown resets both;
// otherwise the vertex indices and depths of the next test would depend on the one before.
class ScreenDrawing : public RecordingGraphics
{
protected:
    // A failed assertion in SetUp makes gtest skip the test body, so no test draws on a device
    // that did not start.
    void SetUp() override { ASSERT_EQ(Start(), 1); }
    void TearDown() override
    {
        CGraphQuads::Instance().Clear();
        // The device's whole depth range again for the tests that follow.
        GraphSetDepthRange(0.0f, 1.0f);
    }
    int32_t Batched() const { return CGraphQuads::Instance().GetVertexCount(); }
    const ScreenVertex& Vertex(int32_t i) const { return CGraphQuads::Instance().GetVertices()[i]; }
};

// The cases sit on both sides of a margin of 200 around a 640 x 480 screen: x may run from -200 to
// 840, and y 681 is one past 480 + 200. The plain call drops a triangle for one corner outside,
// the partial call keeps it while a corner is inside, and a depth of 1.5 drops it in both.
TEST_F(ScreenDrawing, TrianglesAreTestedAgainstTheScreenBox)
{
    struct Case
    {
        const char* name;
        void (*draw)(const Corners&);
        Corners corners;
        bool drawn;
    };
    // Lambdas without captures convert to the plain function pointer in Case. The driver entry is
    // looked up when the lambda runs, not when the table is built.
    const auto plain = [](const Corners& c) { GraphDriver.GraphDrawTriangle(c.data()); };
    const auto partial = [](const Corners& c) { GraphDriver.GraphDrawTriangleFogPartial(c.data(), 1); };
    // The culled calls go by the sign of the cross product of the two edges from the first corner,
    // with y down. (0,0) (10,0) (0,10) gives +100, clockwise, and is dropped; swapping the last
    // two corners gives -100 and is drawn; collinear corners give 0 and are drawn. The last case
    // has the drawn winding (-3000) but still fails the box at x -300.
    const auto culled = [](const Corners& c) { GraphDriver.GraphDrawTriangleFogCulled(c.data()); };
    const auto culledRgba = [](const Corners& c) { GraphDriver.GraphDrawTriangleRGBAFogCulled(c.data()); };
    const Case cases[] = {
        {"x -201", plain, At(-201, 10, 10, 10, 10, 20), false},
        {"x -200", plain, At(-200, 10, 10, 10, 10, 20), true},
        {"x W+200", plain, At(840, 10, 10, 10, 10, 20), true},
        {"y H+201", plain, At(10, 681, 10, 10, 20, 20), false},
        {"z 1.5", plain, At(10, 10, 20, 10, 10, 20, 1.5f), false},
        {"partial two far left", partial, At(-500, 10, -500, 20, 10, 10), true},
        {"partial all below", partial, At(10, 780, 20, 780, 10, 790), false},
        {"partial z 1.5", partial, At(10, 10, 20, 10, 10, 20, 1.5f), false},
        {"culled clockwise", culled, At(0, 0, 10, 0, 0, 10), false},
        {"culled counter-clockwise", culled, At(0, 0, 0, 10, 10, 0), true},
        {"culled collinear", culled, At(0, 0, 5, 5, 10, 10), true},
        {"culled rgba clockwise", culledRgba, At(0, 0, 10, 0, 0, 10), false},
        {"culled counter-clockwise off screen", culled, At(0, 0, -300, 0, 0, 10), false},
    };
    for (const Case& c : cases)
    {
        // The batch gathers across calls, so it is emptied before each case; a drawn triangle then
        // shows as exactly 3 vertices.
        CGraphQuads::Instance().Clear();
        c.draw(c.corners);
        EXPECT_EQ(Batched(), c.drawn ? 3 : 0) << c.name;
    }
}

// Each call appends three vertices to the same batch, so the first corner of the calls lands at 0,
// 3, 6, 9, 12 and 15. Inserting a call shifts all later indices.
TEST_F(ScreenDrawing, VerticesAreConvertedAsStored)
{
    Corners c = At(10.7f, -3.7f, 20.0f, 5.0f, 5.0f, 30.0f);
    c[0].r = 255.9f;
    c[0].g = 128.0f;
    c[0].b = 1.5f;
    c[0].a = 64.0f;
    c[0].fog = 128.6f;
    c[1].w = 0.0f;
    c[2].w = 2.0f;
    c[0].specularR = 16.0f;
    GraphSetDepthRange(0.25f, 0.75f);

    GraphDriver.GraphDrawTriangle(c.data());
    // Coordinates are cut towards zero, not rounded down: 10.7 becomes 10 and -3.7 becomes -3,
    // where a floor would give -4.
    EXPECT_EQ(Vertex(0).x, 10.0f);
    EXPECT_EQ(Vertex(0).y, -3.0f);
    EXPECT_EQ(Vertex(0).z, 0.5f);
    // Colours are cut to whole bytes: 255.9 is FF, 128 is 80, 1.5 is 01. The plain call ignores
    // the corner's alpha of 64 and writes FF, and its fog byte, the top byte of specular, is FF as
    // well.
    EXPECT_EQ(Vertex(0).diffuse, 0xFFFF8001u);
    EXPECT_EQ(Vertex(0).specular, 0xFF000000u);

    GraphDriver.GraphDrawTriangleFog(c.data(), 1);
    // Fog 128.6 is cut to 128, 0x80 in the top byte.
    EXPECT_EQ(Vertex(3).specular, 0x80000000u);
    GraphDriver.GraphDrawTriangleRGBA(c.data());
    // This call takes the corner's own alpha, 64 = 0x40; the next one takes its argument instead,
    // 99.9 cut to 99 = 0x63.
    EXPECT_EQ(Vertex(6).diffuse, 0x40FF8001u);
    GraphDriver.GraphDrawTriangleFogAlpha(c.data(), 99.9f);
    EXPECT_EQ(Vertex(9).diffuse, 0x63FF8001u);
    GraphDriver.GraphDrawTrianglePerspective(c.data(), 1);
    // rhw is 1 / w, so w 2 gives 0.5; a w of 0 gives 1 rather than a division by zero.
    EXPECT_EQ(Vertex(12).rhw, 1.0f);
    EXPECT_EQ(Vertex(13).rhw, 1.0f);
    EXPECT_EQ(Vertex(14).rhw, 0.5f);
    GraphDriver.GraphDrawTriangleSpecular(c.data());
    // The fog byte 0x80 stays on top and the specular red of 16 goes below it as 0x10.
    EXPECT_EQ(Vertex(15).specular, 0x80100000u);
    // Six kinds of call still make one run, because the texture state did not change between them.
    EXPECT_EQ(CGraphQuads::Instance().GetRunCount(), 1);
}

// Counts its destruction, so that a test sees when the last reference went.
class CountedTexture : public CTexture
{
public:
    // The counter is held by reference, so it must outlive the texture: the destructor writes to
    // it.
    explicit CountedTexture(int32_t& destroyed) : m_destroyed(destroyed) {}
    ~CountedTexture() override { ++m_destroyed; }

private:
    int32_t& m_destroyed;
};

// Follows the count through its owners: 1 for the creator, 2 once selected, 1 after the release, 2
// while the batch's run also records it, 1 after Clear, and 0 when another selection replaces it.
// The raw pointer may be read up to that last selection, since the current state keeps the object
// alive.
TEST_F(ScreenDrawing, TheCurrentTextureHoldsAReferenceOfItsOwn)
{
    int32_t destroyed = 0;
    CTexture* texture = new CountedTexture(destroyed);
    GraphTextureSelect(texture, 3, 0x1000);
    // Its owner lets go while it is current (a flushed particle batch, a released picture): what is drawn next
    // still records a live texture.
    EXPECT_EQ(TextureRelease(texture), 1);
    GraphDriver.GraphDrawTriangle(At(0, 0, 10, 0, 0, 10).data());
    ASSERT_EQ(CGraphQuads::Instance().GetRunCount(), 1);
    EXPECT_EQ(CGraphQuads::Instance().GetHead()->m_texture, texture);
    EXPECT_EQ(texture->m_refs, 2);
    CGraphQuads::Instance().Clear();
    // Selecting the current texture again keeps its one reference; selecting another releases it.
    GraphTextureSelect(texture, 4, 0x1000);
    EXPECT_EQ(texture->m_refs, 1);
    EXPECT_EQ(destroyed, 0);
    GraphTextureSelect(nullptr, 0, 0x1000);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(GraphTextureState().texture, nullptr);
}

// A last argument of 0 draws at once instead of batching. Three vertices of 32 bytes make the 96
// bytes mapped, and the ring position moves on by 3 so that the next write does not touch vertices
// already handed to the device.
TEST_F(ScreenDrawing, ImmediateTrianglesDrawAtOnceFromTheRing)
{
    Device().ClearLog();
    const Corners c = At(0, 0, 0, 10, 10, 0);
    GraphDriver.GraphDrawTriangleFog(c.data(), 0);
    EXPECT_EQ(Batched(), 0);
    EXPECT_EQ(Device().CountLines("MapBuffer " + std::to_string(GraphDevice().ringVertexBuffer) + " 0 96 nooverwrite"),
              1);
    EXPECT_EQ(Device().CountLines("Draw 0 screen"), 1);
    EXPECT_EQ(GraphDevice().ringVertexPosition, 3);
}

TEST_F(ScreenDrawing, RectanglesSwapRedAndBlueAndLitRectanglesTakeTheLights)
{
    // The arguments run x0, x1, y0, y1, so this is x 10..20 and y 30..40. Vertex 3 is the bottom
    // right corner and vertex 2 the bottom left.
    GraphDriver.GraphDrawRect(10, 20, 30, 40, 0, 1, 0, 1, 0x80FF0000, 0.25f);
    ASSERT_EQ(Batched(), 4);
    EXPECT_EQ(Vertex(0).diffuse, 0x800000FFu);
    EXPECT_EQ(Vertex(3).x, 20.0f);
    EXPECT_EQ(Vertex(3).y, 40.0f);
    EXPECT_EQ(Vertex(2).v, 1.0f);
    EXPECT_EQ(Vertex(0).z, 0.25f);

    GraphDriver.GraphDrawLitRect(0, 10, 0, 10, 0, 1, 0, 1, 0xFFFFFFFF, 0.0f);
    EXPECT_EQ(Vertex(4).diffuse, 0xFFFFFFFFu);

    // Lights of radius 0 leave the offset row, clamped to 0..1: red 0.5, green 2 (1), blue -1 (0).
    ScreenLights& lights = GetScreenLights();
    lights = ScreenLights();
    lights.matrix[6] = 0.5f;
    lights.matrix[7] = 2.0f;
    lights.matrix[8] = -1.0f;
    GraphDriver.GraphDrawLitRect(0, 10, 0, 10, 0, 1, 0, 1, 0x80C8C8C8, 0.0f);
    // 0xC8 is 200: red 200 x 0.5 = 100 = 0x64, green 200 x 1 = 0xC8, blue 0. The alpha 0x80 is not
    // lit.
    EXPECT_EQ(Vertex(8).diffuse, 0x8064C800u);

    // A light of radius 0.1 at the corner (0, 0): 0.01 / 0.0001 = 100 times its row, clamped.
    lights.radius[0] = 0.1f;
    lights.matrix[0] = 0.001f;
    lights.matrix[6] = 0.0f;
    lights.matrix[7] = 0.0f;
    lights.matrix[8] = 0.0f;
    GraphDriver.GraphDrawLitRect(0, 10, 0, 10, 0, 1, 0, 1, 0xFF0000C8, 0.0f);
    // The input's red is its low byte, 200, and comes out in bits 16 to 23. The light gives 100 x
    // 0.001 = 0.1, so about 20; the tolerance of 1 allows for float rounding before the cut to a
    // byte.
    EXPECT_NEAR(static_cast<double>(Vertex(12).diffuse >> 16 & 0xFF), 20.0, 1.0);
    EXPECT_EQ(Vertex(12).diffuse & 0xFFFF, 0u);
}

TEST_F(ScreenDrawing, PolygonsOfAtMostThirtyTwoPoints)
{
    float points[2 * 33] = {};
    float uvs[2 * 33] = {};
    uint16_t indices[3 * 31] = {};
    for (int32_t i = 0; i < 31; ++i)
    {
        // A fan around point 0: triangle i is (0, i + 1, i + 2), its first index left at the
        // array's initial zero. 32 points need 30 triangles, or 90 indices.
        indices[3 * i + 1] = static_cast<uint16_t>(i + 1);
        indices[3 * i + 2] = static_cast<uint16_t>(i + 2);
    }
    GraphDriver.GraphDrawPolygon2D(points, uvs, 32, 30, indices, 0.5f);
    EXPECT_EQ(Batched(), 32);
    EXPECT_EQ(CGraphQuads::Instance().GetIndexCount(), 90);
    // One point too many refuses the whole polygon: the batch still holds the 32 vertices of the
    // call before, and the trace says why.
    GraphDriver.GraphDrawPolygon2D(points, uvs, 33, 31, indices, 0.5f);
    EXPECT_EQ(Batched(), 32);
    EXPECT_NE(Trace().find("a polygon of 33 points is refused"), std::string::npos);
}

class CollectedTriangles : public ScreenDrawing
{
protected:
    // The list is emptied as the frame renderer does at the start of a frame.
    void TearDown() override
    {
        GraphReleaseCollectedTextures();
        Screen().collectedCount = 0;
        ScreenDrawing::TearDown();
    }
    // Appends entries as a frame would. The new texture is held before the slot's old one is
    // dropped: when both are the same object, dropping first could destroy it.
    void Collect(int32_t count, CTexture* texture, uint32_t selector)
    {
        ScreenArrays& screen = Screen();
        for (int32_t i = 0; i < count; ++i)
        {
            CollectedEntry& entry = screen.collected[screen.collectedCount++];
            GraphTextureHold(texture);
            GraphTextureDrop(entry.texture);
            entry.texture = texture;
            entry.selector = selector;
        }
    }
};

TEST_F(CollectedTriangles, RunsShareTextureAndSelector)
{
    auto* texture = new CTexture;
    // Either difference ends a run: the third triangle changes only the selector, the fourth only
    // the texture. That makes three draws for four triangles, the first with 6 indices from 0 and
    // the second with 3 from 6.
    Collect(2, texture, 0);
    Collect(1, texture, 5);
    Collect(1, nullptr, 5);
    Device().ClearLog();
    // The device's count runs on across tests: only this draw's triangles are compared.
    const uint32_t submitted = GraphDevice().trianglesSubmitted;
    EXPECT_EQ(GraphDriver.GraphDrawCollectedTriangles(), 4);
    const std::vector<std::string> draws = Device().LinesStartingWith("DrawIndexed");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_NE(draws[0].find(" 0 0 6"), std::string::npos) << draws[0];
    EXPECT_NE(draws[1].find(" 0 6 3"), std::string::npos) << draws[1];
    // The staged indices exchange each triangle's second and third corners.
    const std::vector<uint8_t>* bytes = Device().GetBufferBytes(GraphDevice().ringIndexBuffer);
    const auto* indices = reinterpret_cast<const uint16_t*>(bytes->data());
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(indices[2], 1);
    EXPECT_EQ(indices[5], 4);
    // The unsigned difference stays right even if the running count wraps.
    EXPECT_EQ(GraphDevice().trianglesSubmitted - submitted, 4u);
    // The entries drop their references first, then the test gives up its own.
    GraphReleaseCollectedTextures();
    TextureRelease(texture);
}

TEST_F(CollectedTriangles, ARunThatPassesTheRingEndStartsAtZero)
{
    Collect(4, nullptr, 0);
    // Four triangles need 12 vertices, which from 19990 would end at 20002, past the ring. The run
    // is not cut in two but written whole at 0, 12 x 32 = 384 bytes, with a discard because
    // earlier draws may still use the old contents.
    GraphDevice().ringVertexPosition = 19990;
    Device().ClearLog();
    GraphDriver.GraphDrawCollectedTriangles();
    const std::string ring = std::to_string(GraphDevice().ringVertexBuffer);
    EXPECT_EQ(Device().CountLines("MapBuffer " + ring + " 0 384 discard"), 1);
    EXPECT_EQ(GraphDevice().ringVertexPosition, 12);
}

TEST_F(CollectedTriangles, RunsLongerThanTheRingAreSplit)
{
    // 7000 triangles are 21000 vertices. The first draw takes 19998, the most whole triangles
    // (6666) that fit the ring, and the second the remaining 334 x 3 = 1002.
    Collect(7000, nullptr, 0);
    Device().ClearLog();
    EXPECT_EQ(GraphDriver.GraphDrawCollectedTriangles(), 7000);
    const std::vector<std::string> draws = Device().LinesStartingWith("DrawIndexed");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].find(" 19998"), std::string::npos) << draws[0];
    EXPECT_NE(draws[1].find(" 1002"), std::string::npos) << draws[1];
}

TEST_F(ScreenDrawing, ReservingKeepsOrFreesTheArrays)
{
    ScreenArrays& screen = Screen();
    // -1 leaves the first array at its size, while 0 frees the collected vertices down to no
    // capacity; the staging array is not affected.
    GraphDriver.GraphReserveVertices(-1, 0);
    EXPECT_EQ(screen.vertices.GetSize(), 50000);
    EXPECT_EQ(screen.collectedVertices.GetSize(), 0);
    EXPECT_EQ(screen.collectedVertices.GetCapacity(), 0);
    EXPECT_EQ(screen.staging.GetSize(), 50000);
    screen.vertices[3].x = 7.0f;
    EXPECT_EQ(GraphDriver.GraphClearVertices(2, 4), 0);
    EXPECT_EQ(screen.vertices[3].x, 0.0f);
}

} // namespace
} // namespace graphicstest
