// Device copies of frames on the recording device: the detail drop, the texels each kind of frame uploads, the
// update rectangle and the states a selection sets.
#include "graphics/device/DeviceTextures.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/QualitySettings.h"
#include "tests/graphics/TextureFixture.h"

namespace
{

using DeviceTextures = graphicstest::TextureGraphics;

// A frame of format 0x8888 whose chain of `levels` levels holds the pixel index in every word.
CTextureFrame* ChainFrame(int32_t w, int32_t h, int32_t levels, uint32_t flags)
{
    auto* frame = new CTextureFrame;
    frame->m_flags = flags;
    frame->m_width = w;
    frame->m_height = h;
    frame->m_mipLevels = levels;
    int64_t count = 0;
    // Each level has a quarter of the pixels of the one before: 256 by 256 with 9 levels sums
    // 65536 + 16384 and so on down to 1, in all 87381. Asking for more levels than reach a single
    // pixel adds nothing.
    for (int64_t level = static_cast<int64_t>(w) * h, i = 0; i < levels; ++i, level >>= 2)
        count += level;
    frame->AllocatePixels(static_cast<int32_t>(count));
    // A pixel's value tells where in the chain it came from. The set top bit keeps alpha from
    // being zero, so readers mask the colour bits to get the index back.
    for (int64_t i = 0; i < count; ++i)
        frame->GetPixels()[i] = static_cast<uint32_t>(i) | 0x80000000u;
    frame->m_pixelCount = count;
    // The caller holds the frame and has to release it.
    return frame;
}

TEST_F(DeviceTextures, TheDetailDropShrinksWhatIsCreated)
{
    ASSERT_EQ(Start(), 1);
    QualitySettings quality = GetQualitySettings();
    quality.textureQuality = 0; // one level smaller
    // Storing alone is not enough: the settings are read back so that the effects derived from
    // them, such as the texture reduction, are worked out again.
    StoreQualitySettings(quality);
    ReadQualitySettings();
    ASSERT_EQ(GetQualityEffects().textureReduction, 1);

    struct Case
    {
        int32_t side, levels;
        uint32_t flags;
        int32_t detail, createdSide, createdLevels;
        // The index of the first pixel uploaded, which shows the chain level the device texture
        // starts at.
        uint32_t firstWord;
    };
    // Detail 4095 drops one level and the reduction another, so 256 becomes 64 with 7 levels,
    // starting at word 65536 + 16384 = 81920. Flag 0x200 in the second case keeps the reduction
    // away. The third would drop three levels but stops at side 32, past the 64 * 64 = 4096 words
    // of its first level. The last has only one level and stays whole.
    const Case cases[] = {
        {256, 9, 0x20, 4095, 64, 7, 81920},
        {256, 9, 0x220, 4096, 256, 9, 0},
        {64, 4, 0x20, 4094, 32, 3, 4096},
        {32, 1, 0x20, 4000, 32, 1, 0},
    };
    for (const Case& c : cases)
    {
        CTextureFrame* frame = ChainFrame(c.side, c.side, c.levels, c.flags);
        frame->m_requestedDetail = c.detail;
        Device().ClearLog();
        ASSERT_EQ(GraphCreateTexture(frame), 1) << c.side << " " << c.detail;
        EXPECT_EQ(Device().CountLines("CreateTexture " + std::to_string(c.createdSide) + " " +
                                      std::to_string(c.createdSide) + " " + std::to_string(c.createdLevels)),
                  1)
            << c.side << " " << c.detail;
        const std::vector<uint32_t> top = Device().GetUploadedPixels(frame->m_deviceTexture, 0);
        ASSERT_FALSE(top.empty());
        EXPECT_EQ(top[0] & 0xFFFFFF, c.firstWord) << c.side << " " << c.detail;
        // The frame remembers the detail that was asked for, not the smaller size that was made;
        // otherwise 4095 would not match here.
        EXPECT_EQ(frame->m_residentDetail, c.detail);
        GraphReleaseTexture(frame);
        // Zero marks a frame without a device copy.
        EXPECT_EQ(frame->m_residentDetail, 0);
        frame->Release();
    }
    // The quality settings are shared, so the reduction is taken out again for the tests that
    // follow.
    quality.textureQuality = 1;
    StoreQualitySettings(quality);
    ReadQualitySettings();
}

TEST_F(DeviceTextures, EachKindOfFrameUploadsItsTexels)
{
    ASSERT_EQ(Start(), 1);
    struct Case
    {
        const char* what;
        uint32_t format, flags, pixel;
        uint32_t colour, mask; // mask 0: no mask texture
    };
    // A mask frame splits its pixels: the colour is uploaded opaque, and the alpha goes to a
    // second, white texture as all or nothing, so 0x40 becomes 0xFF and 0 stays 0. A grey byte is
    // spread over red, green and blue, so 0x5A becomes 0xFF5A5A5A.
    const Case cases[] = {
        {"alpha kept", 0x8888, 0x20, 0x80102030, 0x80102030, 0},
        {"opaque format reads alpha as 1", 0x8888, 0x0, 0x00102030, 0xFF102030, 0},
        {"fourth format opaque", 0x8888, 0x8000, 0x00102030, 0xFF102030, 0},
        {"mask: opaque colour, alpha 1", 0x8888, 0x110, 0x40102030, 0xFF102030, 0xFFFFFFFF},
        {"mask: opaque colour, alpha 0", 0x8888, 0x110, 0x00102030, 0xFF102030, 0x00FFFFFF},
        {"grey byte", 8, 0x20, 0x5A, 0xFF5A5A5A, 0},
    };
    for (const Case& c : cases)
    {
        auto* frame = new CTextureFrame;
        frame->m_flags = c.flags;
        frame->m_format = c.format;
        frame->m_width = 4;
        frame->m_height = 1;
        frame->AllocatePixels(4);
        for (int32_t i = 0; i < 4; ++i)
            frame->GetPixels()[i] = c.pixel;
        frame->m_requestedDetail = 4096;
        ASSERT_EQ(GraphCreateTexture(frame), 1) << c.what;
        const std::vector<uint32_t> colour = Device().GetUploadedPixels(frame->m_deviceTexture, 0);
        ASSERT_EQ(colour.size(), 4u) << c.what;
        // Format 8 keeps one byte a pixel: the first word's low byte is the first pixel.
        EXPECT_EQ(colour[0], c.colour) << c.what;
        if (c.mask != 0)
        {
            ASSERT_NE(frame->m_maskTexture, 0u) << c.what;
            EXPECT_EQ(Device().GetUploadedPixels(frame->m_maskTexture, 0)[0], c.mask) << c.what;
        }
        else
        {
            // Without the mask flags no second texture may be made, since a selection would bind
            // it.
            EXPECT_EQ(frame->m_maskTexture, 0u) << c.what;
        }
        GraphReleaseTexture(frame);
        frame->Release();
    }
}

TEST_F(DeviceTextures, AFrameWithoutEnoughPixelsIsNeverUploaded)
{
    ASSERT_EQ(Start(), 1);
    // One level of 8 by 8 fills 64 words, while the four levels claimed next need 64 + 16 + 4 + 1
    // = 85.
    CTextureFrame* frame = ChainFrame(8, 8, 1, 0x200);
    frame->m_mipLevels = 4; // the chain claims more than the buffer holds
    frame->m_requestedDetail = 4096;
    EXPECT_FALSE(FrameCanUpload(*frame));
    EXPECT_EQ(GraphCreateTexture(frame), 0);
    // The refusal comes before any device call, so no empty texture is left behind.
    EXPECT_EQ(Device().CountLines("CreateTexture"), 0);
    frame->Release();
}

TEST_F(DeviceTextures, UpdatesAreClampedIntoTheFrame)
{
    ASSERT_EQ(Start(), 1);
    struct Case
    {
        int32_t in[4];
        int32_t out[4];
    };
    // Left and top are held inside the frame first, then right and bottom are kept at least one
    // past them and at most at the frame's edge. In the last case 20, 9 becomes 15, 7, and the
    // right and bottom of 1 become 16 and 8.
    const Case cases[] = {
        {{-5, 0, 0, 1}, {0, 0, 1, 1}},
        {{3, 2, 99, 99}, {3, 2, 16, 8}},
        {{20, 9, 1, 1}, {15, 7, 16, 8}},
    };
    CTextureFrame* frame = ChainFrame(16, 8, 1, 0x200);
    frame->m_requestedDetail = 4096;
    ASSERT_EQ(GraphCreateTexture(frame), 1);
    for (const Case& c : cases)
    {
        // The call writes the clamped rectangle back, so it gets a copy and the case keeps its
        // input.
        int32_t rect[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        Device().ClearLog();
        EXPECT_EQ(GraphUpdateTexture(frame, rect), 1);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(rect[i], c.out[i]) << c.in[0] << "," << c.in[1] << " " << i;
        // The log gives position and size rather than two corners: 3, 2, 16, 8 is logged as 3 2 13
        // 6.
        const std::string upload = "UploadTexture " + std::to_string(frame->m_deviceTexture) + " 0 0 " +
                                   std::to_string(c.out[0]) + " " + std::to_string(c.out[1]) + " " +
                                   std::to_string(c.out[2] - c.out[0]) + " " + std::to_string(c.out[3] - c.out[1]);
        EXPECT_EQ(Device().CountLines(upload), 1) << upload;
    }
    GraphReleaseTexture(frame);
    int32_t rect[4] = {0, 0, 1, 1};
    // After the release there is no device texture to update, so the call reports 0.
    EXPECT_EQ(GraphUpdateTexture(frame, rect), 0);
    frame->Release();
}

TEST_F(DeviceTextures, SelectionBindsTheMaskWithPointSamplingAndSetsBlending)
{
    ASSERT_EQ(Start(), 1);
    CTextureFrame* masked = ChainFrame(4, 4, 1, 0x110);
    CTextureFrame* opaque = ChainFrame(4, 4, 1, 0x0);
    masked->m_requestedDetail = opaque->m_requestedDetail = 4096;
    ASSERT_EQ(GraphCreateTexture(masked), 1);
    ASSERT_EQ(GraphCreateTexture(opaque), 1);
    Device().ClearLog();
    GraphSelectTexture(masked);
    EXPECT_EQ(Device().CountLines("BindTexture 1 " + std::to_string(masked->m_maskTexture)), 1);
    EXPECT_EQ(Device().CountLines("SetSampler 1 1 1 1"), 1);
    EXPECT_EQ(RenderStates().stage1, Stage1::AlphaMask);
    EXPECT_TRUE(RenderStates().render.blendEnable);
    EXPECT_EQ(RenderStates().render.srcBlend, platform::GfxBlend::SrcAlpha);
    // The opaque frame is selected second on purpose: it must undo the mask binding, the second
    // stage and the blending that the masked frame left on.
    GraphSelectTexture(opaque);
    EXPECT_EQ(Device().CountLines("BindTexture 1 0"), 1);
    EXPECT_EQ(RenderStates().stage1, Stage1::Disable);
    EXPECT_FALSE(RenderStates().render.blendEnable);
    for (CTextureFrame* f : {masked, opaque})
    {
        GraphReleaseTexture(f);
        f->Release();
    }
}

TEST_F(DeviceTextures, TheFormatChoiceKeepsThe32BitFormats)
{
    ASSERT_EQ(Start(), 1);
    const DeviceTextureFormats& f = GraphTextureFormats();
    // The opaque and the fourth format have no alpha channel, which is why frames of these kinds
    // read back with alpha 0xFF.
    EXPECT_EQ(f.opaque, TexelFormat::X8R8G8B8);
    EXPECT_EQ(f.oneBitAlpha, TexelFormat::A8R8G8B8);
    EXPECT_EQ(f.alpha, TexelFormat::A8R8G8B8);
    EXPECT_EQ(f.fourth, TexelFormat::X8R8G8B8);
}

} // namespace
