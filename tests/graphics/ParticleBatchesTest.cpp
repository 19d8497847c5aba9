// Particle batches: the screen test, colour packing, capacity, passes and the draws.
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ParticleStorage.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/graphics/GraphicsFixture.h"

#include <array>

namespace graphicstest
{
namespace
{

constexpr float White[4] = {255.0f, 255.0f, 255.0f, 255.0f};
constexpr float Uvs[6] = {0, 0, 1, 0, 0, 1};
constexpr float UvRect[4] = {0, 0, 1, 1};

// Builds four corners of x, y, z and w each, one unit apart in x: Positions(-200) gives x values
// of -200, -199, -198 and -197. Each corner has the same y, since the tests look only at
// bookkeeping and vertex data, not at a visible shape.
std::array<float, 16> Positions(float x, float w = 1.0f)
{
    std::array<float, 16> p{};
    for (int32_t i = 0; i < 4; ++i)
    {
        p[4 * i] = x + static_cast<float>(i);
        p[4 * i + 1] = 10.0f;
        p[4 * i + 2] = 0.5f;
        p[4 * i + 3] = w;
    }
    return p;
}

class ParticleBatches : public RecordingGraphics
{
protected:
    void SetUp() override
    {
        // Set before Start so that the small limit is there from the beginning. It gives batches a
        // capacity of 24 vertices, which eight triangles fill.
        s_caps.maxPrimitiveCount = 24;
        ASSERT_EQ(Start(), 1);
        texture = new CTexture;
    }
    void TearDown() override
    {
        // Waiting batches hold references to the texture, so they are dropped before the test
        // gives up its own.
        GraphDriver.GraphResetParticles();
        TextureRelease(texture);
    }
    void Triangle(float x, int32_t pass = 0, int32_t blend = 1, float w = 1.0f)
    {
        const std::array<float, 16> p = Positions(x, w);
        GraphDriver.GraphAddParticleTriangle(p.data(), White, Uvs, 0, texture, blend, pass);
    }
    void Quad(float x, int32_t pass = 0)
    {
        const std::array<float, 16> p = Positions(x);
        GraphDriver.GraphAddParticleQuad(p.data(), White, White, UvRect, 0, texture, 1, pass);
    }
    // Null means that no batch with this key is waiting, which is how the tests see that a flush,
    // a reset or the screen test left nothing behind. Kind 1 finds triangles and kind 2 quads.
    ParticleBatch* Batch(int32_t kind, int32_t pass = 0, int32_t blend = 1)
    {
        return GraphLookUpParticleBatch(texture, kind, blend, pass);
    }

    CTexture* texture = nullptr;
};

TEST_F(ParticleBatches, OffScreenTrianglesCountAsSubmittedOnly)
{
    const uint32_t submitted = GraphDevice().trianglesSubmitted;
    const uint32_t drawn = GraphDevice().trianglesDrawn;
    // The corners lie at -200.5, -199.5 and -198.5, so one corner beyond -200 is enough here to
    // drop the triangle. Exactly -200 is still accepted.
    Triangle(-200.5f);
    EXPECT_EQ(Batch(1), nullptr);
    Triangle(-200.0f);
    ASSERT_NE(Batch(1), nullptr);
    EXPECT_EQ(Batch(1)->count, 3);
    EXPECT_EQ(GraphDevice().trianglesSubmitted - submitted, 2u);
    // Nothing has been flushed yet, so this counter rises when a triangle enters a batch, not when
    // the draw is issued.
    EXPECT_EQ(GraphDevice().trianglesDrawn - drawn, 1u);
    // Corners go in the order 0, 2, 1; a w of 0 gives rhw 1.
    EXPECT_EQ(Batch(1)->vertices[1].x, -198.0f);
    Triangle(10.0f, 0, 1, 0.0f);
    Triangle(10.0f, 0, 1, 4.0f);
    EXPECT_EQ(Batch(1)->vertices[3].rhw, 1.0f);
    // Vertices 3 and 6 are the first ones of the second and third triangle; a w of 4 gives 1 / 4 =
    // 0.25.
    EXPECT_EQ(Batch(1)->vertices[6].rhw, 0.25f);
}

TEST(ParticleColor, AdditiveColoursArePremultiplied)
{
    const float color[4] = {255.0f, 128.0f, 0.0f, 128.0f};
    // Blend 0 scales each colour by alpha and stores alpha as 0: 255 x 128 / 255 = 128 (0x80) and
    // 128 x 128 / 255 = 64 (0x40). Blend 1 keeps the colours and puts alpha in the top byte.
    EXPECT_EQ(PackParticleColor(color, 0), 0x00804000u);
    EXPECT_EQ(PackParticleColor(color, 1), 0x80FF8000u);
}

TEST_F(ParticleBatches, AFullBatchFlushesEverythingAndTheNextAddStartsAfresh)
{
    ASSERT_EQ(GetParticleStorageInfo().capacity, 24);
    // A second batch in another pass, far from full, shows that the flush takes more than the
    // batch that filled up.
    Quad(10.0f, 3);
    for (int32_t i = 0; i < 7; ++i)
        Triangle(10.0f);
    EXPECT_EQ(Batch(1)->count, 21);
    Device().ClearLog();
    // The eighth triangle brings the batch from 21 to 24 vertices, and this same call draws both
    // batches and removes them.
    Triangle(10.0f);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 2);
    EXPECT_EQ(Batch(1), nullptr);
    EXPECT_EQ(Batch(2, 3), nullptr);
    Triangle(10.0f);
    ASSERT_NE(Batch(1), nullptr);
    EXPECT_EQ(Batch(1)->count, 3);
}

TEST_F(ParticleBatches, PassesAboveEightWaitForTheirOwnFlushOrAReset)
{
    Triangle(10.0f, 9);
    Triangle(10.0f, 2);
    Device().ClearLog();
    GraphDriver.GraphFlushParticles(0, 0);
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 1);
    ASSERT_NE(Batch(1, 9), nullptr);
    EXPECT_EQ(GetParticleStorageInfo().writePosition, -1);
    GraphDriver.GraphFlushParticleBatch(texture, 1, 1, 9);
    // The log was not cleared in between, so 2 means one draw from the general flush and one from
    // this call.
    EXPECT_EQ(Device().CountLines("DrawIndexed"), 2);
    EXPECT_EQ(Batch(1, 9), nullptr);
    Triangle(10.0f, 9);
    GraphDriver.GraphResetParticles();
    EXPECT_EQ(Batch(1, 9), nullptr);
    // The batches let go of it; the flush made it the current texture, which holds one reference.
    EXPECT_EQ(texture->m_refs, 2);
    EXPECT_EQ(GraphTextureState().texture, texture);
}

TEST_F(ParticleBatches, FogReturnsOnlyWhenAskedAndSwitchedOn)
{
    struct Case
    {
        int32_t fogSwitch;
        int32_t restore;
        bool fog;
    };
    // Fog comes back only when both values are 1; either one at 0 leaves it off after the flush.
    for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}})
    {
        GraphDriver.GraphFog(c.fogSwitch);
        Triangle(10.0f);
        GraphDriver.GraphFlushParticles(0, c.restore);
        EXPECT_EQ(RenderStates().render.fogEnable, c.fog) << c.fogSwitch << c.restore;
    }
}

TEST_F(ParticleBatches, QuadBatchesStartOnAWholeQuad)
{
    Triangle(10.0f);
    Triangle(10.0f);
    Quad(10.0f);
    Device().ClearLog();
    GraphDriver.GraphFlushParticles(0, 0);
    const std::vector<std::string> draws = Device().LinesStartingWith("DrawIndexed");
    ASSERT_EQ(draws.size(), 2u);
    // Six triangle vertices at 0..5; the quad goes to 8..11, whose indices start at 8 x 6 / 4 = 12.
    EXPECT_NE(draws[0].find(" 0 0 6"), std::string::npos) << draws[0];
    EXPECT_NE(draws[1].find(" 0 12 6"), std::string::npos) << draws[1];
    const std::string vertices = std::to_string(GetParticleStorageInfo().vertexBuffer);
    // Offset 224 and size 112 are 8 and 4 vertices of 28 bytes, so the gap of two vertices appears
    // in the buffer as well as in the indices.
    EXPECT_EQ(Device().CountLines("MapBuffer " + vertices + " 224 112 nooverwrite"), 1);
}

TEST_F(ParticleBatches, AdditiveBatchesBlendOneOne)
{
    Triangle(10.0f, 0, 0);
    Device().ClearLog();
    GraphDriver.GraphFlushParticles(0, 0);
    const std::vector<std::string> states = Device().LinesStartingWith("SetRenderState");
    ASSERT_FALSE(states.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // With both factors at one, alpha has no part in the blend, which is why additive colours are
    // premultiplied when packed.
    EXPECT_EQ(states.front().rfind("SetRenderState blend 1 1 1", 0), 0u) << states.front();
    EXPECT_FALSE(RenderStates().render.blendEnable);
}

} // namespace
} // namespace graphicstest
