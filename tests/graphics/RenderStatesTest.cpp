// The state entries, the record they keep and what reaches the device.
#include "graphics/device/RenderStates.h"

#include "graphics/device/CD3DAdapter.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/StateEntries.h"
#include "tests/graphics/GraphicsFixture.h"

namespace graphicstest
{
namespace
{

using platform::GfxBlend;
using platform::GfxCompare;

// Checks the path from a state call to the device: GraphDriver entries change a record in memory,
// and GraphApplyStates later sends the differences and picks the shader program that matches. The
// fixture tests start a recording device, so its log shows what was sent and how often. The
// ShaderKey tests need no device; they check that the packed key which selects a program differs
// whenever the program would.
class RenderStatesTest : public RecordingGraphics
{
};

TEST_F(RenderStatesTest, EntriesSetTheRecord)
{
    ASSERT_EQ(Start(), 1);
    RenderStateRecord& r = RenderStates();

    // Components run from 0 to 255 and are packed as red, green, blue: 255, 128 and 0 become FF,
    // 80 and 00. The halves are kept as floats, so 255 gives 127.5 without rounding.
    const float orange[3] = {255.0f, 128.0f, 0.0f};
    GraphDriver.GraphSetFogColor(orange);
    EXPECT_EQ(r.render.fogColor, 0x00FF8000u);
    EXPECT_EQ(r.fogColorHalf[0], 127.5f);
    EXPECT_EQ(r.fogColorHalf[1], 64.0f);
    EXPECT_EQ(r.fogColorHalf[2], 0.0f);

    // FogAllowed gates the request: while it is 0, GraphFog(1) leaves fog off. The test asks again
    // after allowing fog.
    FogAllowed() = 0;
    GraphDriver.GraphFog(1);
    EXPECT_FALSE(r.render.fogEnable);
    FogAllowed() = 1;
    GraphDriver.GraphFog(1);
    EXPECT_TRUE(r.render.fogEnable);

    // Turning the depth test off is expressed as a comparison that passes for every pixel.
    GraphDriver.GraphZTest(0);
    EXPECT_EQ(r.render.depthFunc, GfxCompare::Always);
    GraphDriver.GraphZTest(1);
    EXPECT_EQ(r.render.depthFunc, GfxCompare::LessEqual);

    GraphDriver.GraphBlendAlpha();
    EXPECT_TRUE(r.render.blendEnable);
    EXPECT_EQ(r.render.srcBlend, GfxBlend::SrcAlpha);
    EXPECT_EQ(r.render.dstBlend, GfxBlend::InvSrcAlpha);
    // The additive variant changes the destination factor to One and takes stage 0 alpha from its
    // first argument alone. It also raises the blendAdditive flag, which GraphBlendOff has to
    // lower together with blendEnable.
    GraphDriver.GraphBlendAddTexAlpha();
    EXPECT_EQ(r.render.dstBlend, GfxBlend::One);
    EXPECT_EQ(r.stage0.alphaOp, StageOp::SelectArg1);
    EXPECT_EQ(GraphDevice().blendAdditive, 1);
    GraphDriver.GraphBlendOff();
    EXPECT_FALSE(r.render.blendEnable);
    EXPECT_EQ(GraphDevice().blendAdditive, 0);

    GraphDriver.GraphTextureWrap(0);
    EXPECT_EQ(r.sampler0.addressU, platform::GfxAddress::Clamp);
    // The first argument is the minifying filter and the second the magnifying one; 1 means point
    // and 2 linear.
    GraphDriver.GraphSetFilter(1, 2);
    EXPECT_EQ(r.sampler0.minFilter, platform::GfxFilter::Point);
    EXPECT_EQ(r.sampler0.magFilter, platform::GfxFilter::Linear);
    // Setting a border colour must leave the address mode alone, so the clamp from
    // GraphTextureWrap(0) is still there.
    GraphDriver.GraphSetBorderColor(0x11223344);
    EXPECT_EQ(r.sampler0.borderColor, 0x11223344u);
    EXPECT_EQ(r.sampler0.addressV, platform::GfxAddress::Clamp);
}

TEST_F(RenderStatesTest, ChangesReachTheDeviceOnceBeforeADraw)
{
    ASSERT_EQ(Start(), 1);
    // Starting the device may log states of its own, so the counts below begin from an empty log.
    Device().ClearLog();
    GraphDriver.GraphBlendAlpha();
    GraphDriver.GraphZWrite(0);
    GraphDriver.GraphDither(0);
    EXPECT_EQ(Device().CountLines("SetRenderState"), 0);
    // The first call sends three changes as one SetRenderState; the second finds nothing changed
    // and sends none.
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    EXPECT_EQ(Device().CountLines("SetRenderState"), 1);
    EXPECT_TRUE(Device().GetRenderState().blendEnable);
    EXPECT_FALSE(Device().GetRenderState().depthWrite);
    // Another program only when the key changes: fog off, then the particle layout.
    const int32_t programs = Device().CountLines("CreateProgram");
    GraphDriver.GraphFog(0);
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    GraphApplyStates(platform::GfxVertexFormat::Particle);
    GraphApplyStates(platform::GfxVertexFormat::Particle);
    EXPECT_EQ(Device().CountLines("CreateProgram"), programs + 2);
    // This count reaches back to ClearLog, so the blend, depth write and dither changes cannot
    // have switched the program: the two uses belong to fog off and the particle layout.
    EXPECT_EQ(Device().CountLines("UseProgram"), 2);
}

TEST_F(RenderStatesTest, OddScreenWidthAndMissingCapabilities)
{
    // The capabilities must be set before the device is created, because creation copies them into
    // the device record.
    s_caps.compareAlways = false;
    s_caps.vertexFog = false;
    const CD3DMode mode(1023, 767, 32, 0);
    ASSERT_EQ(D3DCreateDevice(0, 1, mode, nullptr, 0), 1);
    // Halves are whole numbers: 1023 / 2 gives 511 and 767 / 2 gives 383. Both scales come from
    // the width, the vertical one negated.
    EXPECT_EQ(GraphDevice().screenScaleX, 511.0f);
    EXPECT_EQ(GraphDevice().screenScaleY, -511.0f);
    EXPECT_EQ(GraphDevice().halfScreenHeight, 383.0f);
    EXPECT_EQ(GraphDevice().compareAlways, 0);
    EXPECT_EQ(GraphDriver.GraphHasVertexFog(), 0);
    // Without ALWAYS among the device's comparisons the state is still set to it.
    GraphDriver.GraphZTest(0);
    EXPECT_EQ(RenderStates().render.depthFunc, GfxCompare::Always);
    D3DReleaseDevice(1);
}

TEST_F(RenderStatesTest, DefaultStatesPutTheBatchFlagsBackWithTheRecord)
{
    ASSERT_EQ(Start(), 1);
    // Blend and depth writes are moved off their defaults first, so that the reset has something
    // to put back.
    GraphDriver.GraphBlendAdd();
    GraphDriver.GraphZWrite(0);
    ASSERT_EQ(GraphDevice().blendAdditive, 1);
    EXPECT_EQ(D3DSetDefaultStates(), 1);
    // The quad batcher records these with its runs: they must say what the device was given.
    EXPECT_TRUE(RenderStates().render.depthWrite);
    EXPECT_EQ(GraphDevice().depthWrite, 1);
    EXPECT_EQ(GraphDevice().blendAdditive, 0);
    EXPECT_EQ(GraphDevice().blendAlpha, 0);
}

TEST_F(RenderStatesTest, SkinningProgramThatDoesNotBuildLeavesNone)
{
    ASSERT_EQ(Start(), 1);
    EXPECT_NE(GraphDevice().skinningProgram, 0u);
    // The program already built during Start. Making the next build fail shows that the old handle
    // is replaced by 0, while D3DSetDefaultStates still reports success.
    Device().FailProgramsContaining("uniform vec4 c[96]");
    EXPECT_EQ(D3DSetDefaultStates(), 1);
    EXPECT_EQ(GraphDevice().skinningProgram, 0u);
    EXPECT_NE(Trace().find("the skinning program does not build"), std::string::npos);
}

TEST(ShaderKey, EveryFieldChangesThePackedKey)
{
    const ShaderKey base;
    // Each variant differs from the base in one field. A field left out of Packed, or a value
    // equal to the default, would repeat a key and fail the comparison below.
    std::vector<ShaderKey> variants(16, base);
    variants[0].format = platform::GfxVertexFormat::Particle;
    variants[1].stage0.colorOp = StageOp::SelectArg1;
    variants[2].stage0.colorArg2 = StageArg::Diffuse;
    variants[3].stage0.alphaOp = StageOp::Modulate;
    variants[4].stage0.alphaArg2 = StageArg::Texture;
    variants[5].stage1 = Stage1::AlphaMask;
    variants[6].alphaFunc = GfxCompare::Greater;
    variants[7].fog = true;
    variants[8].specular = true;
    variants[9].format = platform::GfxVertexFormat::Water;
    variants[10].stage0.colorArg1 = StageArg::Factor;
    variants[11].stage1 = Stage1::CubeModulate;
    variants[12].texCoord0 = 2;
    variants[13].texCoord1 = 2;
    variants[14].format = platform::GfxVertexFormat::Mesh;
    variants[15].format = platform::GfxVertexFormat::Skin;
    std::vector<uint32_t> keys = {base.Packed()};
    for (const ShaderKey& v : variants)
        keys.push_back(v.Packed());
    // std::unique drops adjacent duplicates, so the keys must be sorted first; it returns the end
    // exactly when no two are equal.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
    // The generated text follows the key.
    EXPECT_NE(BuildFragmentShader(variants[5]).find("texture(mask"), std::string::npos);
    EXPECT_NE(BuildFragmentShader(variants[6]).find("a8 > alphaRef"), std::string::npos);
    EXPECT_NE(BuildFragmentShader(variants[7]).find("mix(fogColor"), std::string::npos);
    EXPECT_EQ(BuildFragmentShader(base).find("mix(fogColor"), std::string::npos);
}

TEST(ShaderKey, FormatsAndTheWaterFieldsNeverShareAKey)
{
    // Every vertex layout with the largest values of the fields packed next to the format and of the water's own
    // fields: a field that spilled into its neighbour would make two of these keys equal.
    const platform::GfxVertexFormat formats[] = {
        platform::GfxVertexFormat::Screen, platform::GfxVertexFormat::Particle, platform::GfxVertexFormat::Water,
        platform::GfxVertexFormat::Mesh, platform::GfxVertexFormat::Skin};
    std::vector<uint32_t> keys;
    // Five formats, two operations, three second stages, two comparisons and two coordinate sets
    // make 5 x 2 x 3 x 2 x 2 = 120 keys.
    for (const platform::GfxVertexFormat format : formats)
        for (const StageOp op : {StageOp::Disable, StageOp::Add})
            for (const Stage1 stage1 : {Stage1::Disable, Stage1::AlphaMask, Stage1::TextureAlpha})
                for (const GfxCompare func : {GfxCompare::Never, GfxCompare::Always})
                    for (const uint8_t set : {0, 2})
                    {
                        ShaderKey key;
                        key.format = format;
                        key.stage0.colorOp = op;
                        key.stage0.alphaArg2 = StageArg::Factor;
                        key.stage1 = stage1;
                        key.alphaFunc = func;
                        key.specular = true;
                        key.texCoord0 = set;
                        key.texCoord1 = set;
                        keys.push_back(key.Packed());
                    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
    // The state record's "nothing applied yet" mark is never a real key.
    EXPECT_NE(keys.back(), 0xFFFFFFFFu);
}

} // namespace
} // namespace graphicstest
