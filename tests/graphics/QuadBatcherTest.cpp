// The quad batcher: runs, offsets, capacity and drawing.
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/graphics/GraphicsFixture.h"

namespace graphicstest
{
namespace
{

// Drives the shared quad batcher through GraphDriver rectangles and direct Add calls, then checks
// its runs, its index data and the recording device's log. Texture, selector, blend and depth
// writes are global state read when a rectangle is added, so the order of the state calls before
// Rect decides which run it joins. Runs hold references on their textures until Clear or Draw. The
// fixture therefore empties the batcher and resets the texture state before it gives up its own
// two references.
class QuadBatcher : public RecordingGraphics
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        a = new CTexture;
        b = new CTexture;
    }
    void TearDown() override
    {
        CGraphQuads::Instance().Clear();
        GraphTextureResetState();
        TextureRelease(a);
        TextureRelease(b);
    }
    static void Rect(CTexture* texture, uint32_t selector = 0)
    {
        GraphTextureSetCurrent(texture, selector);
        GraphDriver.GraphDrawRect(0, 10, 0, 10, 0, 1, 0, 1, 0xFFFFFFFF, 0.0f);
    }
    CGraphQuads& Quads() { return CGraphQuads::Instance(); }

    CTexture* a = nullptr;
    CTexture* b = nullptr;
};

// Blend changes between two rectangles do not split a run; a new texture or selector does. The run
// keeps the state of its first rectangle, so it stays additive although the second came after
// GraphBlendOff.
TEST_F(QuadBatcher, RunsFollowTextureAndSelectorOnly)
{
    GraphDriver.GraphBlendAdd();
    Rect(a);
    GraphDriver.GraphBlendOff();
    Rect(a);
    ASSERT_EQ(Quads().GetRunCount(), 1);
    EXPECT_EQ(Quads().GetHead()->m_state, CGraphQuadRun::StateAdditive | CGraphQuadRun::StateDepthWrite);
    Rect(a, 1);
    Rect(b, 1);
    EXPECT_EQ(Quads().GetRunCount(), 3);
    // One reference belongs to the fixture and two to the runs (a, 0) and (a, 1).
    EXPECT_EQ(a->m_refs, 3);

    // The second rectangle of a run is offset by the four vertices before it.
    const uint16_t expected[12] = {2, 1, 0, 3, 1, 2, 6, 5, 4, 7, 5, 6};
    EXPECT_TRUE(std::equal(expected, expected + 12, Quads().GetIndices()));

    Quads().Clear();
    EXPECT_EQ(a->m_refs, 1);
    // With texturing off the run records a null texture, so a and b no longer tell rectangles
    // apart. The selectors 0 and 3 still do, which gives two runs.
    GraphDriver.GraphTextureEnable(0);
    Rect(a);
    Rect(b, 3);
    EXPECT_EQ(Quads().GetRunCount(), 2);
    Rect(b, 3);
    EXPECT_EQ(Quads().GetRunCount(), 2);
    EXPECT_EQ(Quads().GetHead()->m_texture, nullptr);
    GraphDriver.GraphTextureEnable(1);
}

TEST_F(QuadBatcher, FullBatcherDrawsBeforeTheAdd)
{
    std::vector<ScreenVertex> vertices(9995, ScreenVertex{});
    std::vector<uint16_t> indices(3, 0);
    // 9995 vertices plus the 4 of a rectangle make 9999, which still fits without a draw.
    Quads().Add(vertices.data(), indices.data(), 9995, 3, nullptr, 0);
    Device().ClearLog();
    Rect(nullptr);
    EXPECT_EQ(Quads().GetVertexCount(), 9999);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 0);
    Quads().Clear();

    Quads().Add(vertices.data(), indices.data(), 9995, 3, nullptr, 0);
    // One more vertex makes 9996, and 4 on top would reach 10000. The waiting batch is drawn first
    // and the rectangle starts a new one, leaving 4 vertices.
    Quads().Add(vertices.data(), indices.data(), 1, 3, nullptr, 0);
    Rect(nullptr);
    EXPECT_EQ(Quads().GetVertexCount(), 4);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 1);
}

TEST_F(QuadBatcher, AddsLargerThanTheBuffersAreRefused)
{
    std::vector<ScreenVertex> vertices(10000, ScreenVertex{});
    std::vector<uint16_t> indices(15000, 0);
    // Neither add can fit even in an empty batcher: 10000 vertices reach the vertex limit, 15000
    // indices the index limit.
    Quads().Add(vertices.data(), indices.data(), 10000, 3, nullptr, 0);
    Quads().Add(vertices.data(), indices.data(), 3, 15000, nullptr, 0);
    EXPECT_EQ(Quads().GetVertexCount(), 0);
    EXPECT_NE(Trace().find("a batch of 10000 vertices and 3 indices does not fit"), std::string::npos);
}

TEST_F(QuadBatcher, DrawUploadsOnceAndDrawsEachRunWithItsState)
{
    Device().ClearLog();
    Quads().Draw();
    EXPECT_TRUE(Device().Log().empty());

    GraphDriver.GraphZWrite(0);
    Rect(a);
    GraphDriver.GraphZWrite(1);
    GraphDriver.GraphBlendAlpha();
    Rect(nullptr);
    GraphDriver.GraphBlendOff();
    const uint32_t before = GraphDevice().trianglesSubmitted;
    Quads().Draw();
    const std::string vertices = std::to_string(Quads().GetVertexBuffer());
    const std::string indices = std::to_string(Quads().GetIndexBuffer());
    // Two rectangles give 12 indices of 2 bytes, 24 in all, and 8 vertices of 32 bytes, 256 in
    // all.
    EXPECT_EQ(Device().CountLines("MapBuffer " + indices + " 0 24 discard"), 1);
    EXPECT_EQ(Device().CountLines("MapBuffer " + vertices + " 0 256 discard"), 1);
    const std::vector<std::string> draws = Device().LinesStartingWith("DrawIndexed");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].find(" 0 0 6"), std::string::npos);
    // The second run begins at index 6, behind the six of the first.
    EXPECT_NE(draws[1].find(" 0 6 6"), std::string::npos);
    EXPECT_EQ(GraphDevice().trianglesSubmitted - before, 4u);
    EXPECT_EQ(Quads().GetVertexCount(), 0);
    EXPECT_EQ(a->m_refs, 1);
    // Blend, depth writes and texturing are what they were before the draw.
    EXPECT_EQ(GraphDevice().blendAlpha, 0);
    EXPECT_EQ(GraphDevice().depthWrite, 1);
    EXPECT_EQ(GraphTextureState().texturing, 1);
    EXPECT_EQ(GraphTextureState().texture, nullptr);
}

} // namespace
} // namespace graphicstest
