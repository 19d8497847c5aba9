// Frame pictures in BMP and JPEG files: the square read of the world's map pictures and round trips.
#include "graphics/resources/TexturePictures.h"

#include "core/OptionalLibraries.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "tests/graphics/TextureFixture.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

using graphicstest::Picture;
using FramePictures = graphicstest::TextureGraphics;

// A frame of w x h holding the pixels.
CTextureFrame* FrameOf(const std::vector<uint32_t>& pixels, int32_t w, int32_t h)
{
    // The caller owns the frame and ends it with Release. The pixels must number no more than w *
    // h, because the whole vector is copied into the allocation.
    auto* frame = new CTextureFrame;
    frame->m_width = w;
    frame->m_height = h;
    frame->AllocatePixels(w * h);
    std::copy(pixels.begin(), pixels.end(), frame->GetPixels());
    return frame;
}

// The square read takes the smallest power of two that holds the longer side, up to 256. A larger
// picture is cropped, not scaled, and the reported size is the part kept.
TEST_F(FramePictures, SquareReadsPutThePictureInTheCornerOfAPowerOfTwoFrame)
{
    struct Case
    {
        int32_t w, h, side, reportedW, reportedH;
    };
    // For example, 300 x 70 gives a side of 256 and a reported size of 256 x 70, while 20 x 32
    // fits a side of 32 exactly.
    const Case cases[] = {{100, 40, 128, 100, 40}, {20, 32, 32, 20, 32}, {300, 70, 256, 256, 70}, {257, 257, 256, 256, 256}};
    for (const Case& c : cases)
    {
        const std::vector<uint32_t> picture = Picture(c.w, c.h, 7);
        ASSERT_TRUE(CBmpCodec::Save("Maps\\Square.bmp", picture.data(), c.w, c.h, 24));
        auto* frame = new CTextureFrame;
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_EQ(TextureFrameLoadBmp(*frame, "Maps\\Square.bmp", true, false, w, h), 1);
        EXPECT_EQ(frame->m_width, c.side) << c.w;
        EXPECT_EQ(frame->m_height, c.side) << c.w;
        EXPECT_EQ(w, c.reportedW) << c.w;
        EXPECT_EQ(h, c.reportedH) << c.w;
        const uint32_t* p = frame->GetPixels();
        const int32_t lastX = std::min(c.w, c.side) - 1;
        const int32_t lastY = std::min(c.h, c.side) - 1;
        EXPECT_EQ(p[0], picture[0]);
        // The rows have different lengths in frame and picture. For 100 x 40 the last pixel is at
        // 39 * 128 + 99 = 5091 in the frame and at 39 * 100 + 99 = 3999 in the picture.
        EXPECT_EQ(p[lastY * c.side + lastX], picture[static_cast<size_t>(lastY * c.w + lastX)]) << c.w;
        if (c.w < c.side)
        {
            EXPECT_EQ(p[c.w], 0u) << c.w; // right of the picture
        }
        frame->Release();
    }
}

// The key matches exactly: red 255 with blue 255 becomes 0 in all four bytes, while red 254 with
// blue 255 stays, as does opaque black.
TEST_F(FramePictures, TheColourKeyMakesMagentaTransparent)
{
    const std::vector<uint32_t> picture = {0xFFFF00FF, 0xFF0000FF, 0xFFFF00FE, 0xFF000000};
    ASSERT_TRUE(CBmpCodec::Save("Maps\\Key.bmp", picture.data(), 2, 2, 24));
    auto* frame = new CTextureFrame;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_EQ(TextureFrameLoadBmp(*frame, "Maps\\Key.bmp", false, true, w, h), 1);
    EXPECT_EQ(frame->m_width, 2);
    const std::vector<uint32_t> expected = {0, 0xFF0000FF, 0xFFFF00FE, 0xFF000000};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame->GetPixels()));
    EXPECT_EQ(TextureFrameLoadBmp(*frame, "Maps\\Missing.bmp", false, true, w, h), 0);
    frame->Release();
}

TEST_F(FramePictures, BitmapsSavedAndLoadedKeepEveryPixel)
{
    // BMP rows are padded to a multiple of 4 bytes. At 3 bytes a pixel, widths 1, 3, 4 and 641
    // need 1, 3, 0 and 1 bytes of padding, and the three rows would show a wrong stride.
    for (int32_t width : {1, 3, 4, 641})
    {
        const std::vector<uint32_t> picture = Picture(width, 3, static_cast<uint32_t>(width));
        CTextureFrame* frame = FrameOf(picture, width, 3);
        ASSERT_EQ(TextureFrameSaveBmp(*frame, "Shots\\Round.bmp"), 1) << width;
        auto* back = new CTextureFrame;
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_EQ(TextureFrameLoadBmp(*back, "Shots\\Round.bmp", false, false, w, h), 1) << width;
        EXPECT_EQ(w, width);
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), back->GetPixels())) << width;
        frame->Release();
        back->Release();
    }
}

TEST_F(FramePictures, JpegsSavedAndLoadedStayClose)
{
    // The library may be unbound at this point, so the test tries to bind it and is skipped if
    // that fails.
    if (IsJpegLibraryLoaded() == 0 && BindJpegLibrary() == 0)
        GTEST_SKIP() << "no JPEG library";
    // A smooth picture, as map areas are.
    std::vector<uint32_t> picture(64 * 48);
    for (int32_t y = 0; y < 48; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
            picture[static_cast<size_t>(y * 64 + x)] =
                0xFF000000u | static_cast<uint32_t>(x * 4) | static_cast<uint32_t>(y * 5) << 8 | 0x600000u;
    }
    CTextureFrame* frame = FrameOf(picture, 64, 48);
    ASSERT_EQ(TextureFrameSaveJpeg(*frame, "Maps\\Area.jpg", 90), 1);
    // The frame it is read into is smaller: the shared rectangle is copied.
    auto* back = new CTextureFrame;
    back->m_width = 32;
    back->m_height = 48;
    back->AllocatePixels(32 * 48);
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_EQ(TextureFrameLoadJpeg(*back, "Maps\\Area.jpg", w, h), 1);
    // The size reported is that of the file, not of the smaller frame that received the pixels.
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    double error = 0;
    for (int32_t y = 0; y < 48; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            const uint32_t a = picture[static_cast<size_t>(y * 64 + x)];
            const uint32_t b = back->GetPixels()[y * 32 + x];
            // JPEG stores no alpha, so the read has to fill it in as opaque.
            ASSERT_EQ(b >> 24, 0xFFu);
            for (int32_t c = 0; c < 3; ++c)
                error += std::abs(static_cast<int32_t>(a >> (8 * c) & 0xFF) - static_cast<int32_t>(b >> (8 * c) & 0xFF));
        }
    }
    // The mean difference per channel value over the 32 x 48 pixels compared. JPEG is lossy, so
    // equality cannot be asked for.
    EXPECT_LT(error / (32.0 * 48.0 * 3.0), 3.0);
    frame->Release();
    back->Release();
}

// The picture is read at full size, 1/2, 1/4 or 1/8, at the first step where both sides are at
// most 256. If 1/8 is still too large, the load fails.
TEST_F(FramePictures, APictureLargerThanItsTextureIsReadSmallerUntilItFits)
{
    if (IsJpegLibraryLoaded() == 0 && BindJpegLibrary() == 0)
        GTEST_SKIP() << "no JPEG library";
    struct Case
    {
        int32_t w, h;
        int32_t loaded, readW, readH;
    };
    // 256 x 192 as made; 1/4 of 1001 rounds up to 251; 1/8 of 2049 is 257, one too many.
    const Case cases[] = {{256, 192, 1, 256, 192},
                          {300, 100, 1, 150, 50},
                          {1001, 40, 1, 251, 10},
                          {2040, 2040, 1, 255, 255},
                          {2049, 8, 0, 0, 0}};
    for (const Case& c : cases)
    {
        // One flat colour, so that reducing the picture does not change the value expected at its
        // corner.
        const std::vector<uint32_t> picture(static_cast<size_t>(c.w) * static_cast<size_t>(c.h), 0xFF3080C0u);
        CTextureFrame* made = FrameOf(picture, c.w, c.h);
        ASSERT_EQ(TextureFrameSaveJpeg(*made, "Players\\Big.jpg", 90), 1) << c.w;
        made->Release();
        CTexture* texture = nullptr;
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_EQ(LoadJpegTexture("Players\\Big.jpg", texture, w, h), c.loaded) << c.w;
        EXPECT_EQ(texture != nullptr, c.loaded != 0) << c.w;
        // The picture that was refused leaves the pointer null, so there is nothing to check or
        // release.
        if (texture == nullptr)
            continue;
        EXPECT_EQ(w, c.readW) << c.w;
        EXPECT_EQ(h, c.readH) << c.w;
        const CTextureFrame* frame = texture->GetFrame(0);
        ASSERT_NE(frame, nullptr);
        // The texture is 256 x 256 whatever the picture's size; w and h tell which part of it is
        // in use.
        EXPECT_EQ(frame->m_width, 256);
        EXPECT_EQ(frame->m_height, 256);
        // The picture in the corner, nothing past it.
        const uint32_t corner = frame->GetPixels()[(h - 1) * 256 + (w - 1)];
        EXPECT_NEAR(static_cast<int32_t>(corner & 0xFF), 0xC0, 8) << c.w;
        // A picture 256 wide fills the row, and the pixel at index w would then belong to the next
        // row.
        if (w < 256)
        {
            EXPECT_EQ(frame->GetPixels()[w], 0u) << c.w;
        }
        TextureRelease(texture);
    }
    CTexture* none = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(LoadJpegTexture("Players\\Missing.jpg", none, w, h), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(FramePictures, WithoutTheJpegLibraryEveryJpegOperationAnswers0)
{
    // The library stays unbound after this test, which is why the JPEG tests bind it themselves
    // and do not depend on the order of running.
    if (IsJpegLibraryLoaded() != 0)
        FreeJpegLibrary();
    CTextureFrame* frame = FrameOf(Picture(4, 4), 4, 4);
    // Without the library, saving, loading and decoding must report failure through their result
    // instead of calling into it.
    EXPECT_EQ(TextureFrameSaveJpeg(*frame, "Maps\\None.jpg", 90), 0);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(TextureFrameLoadJpeg(*frame, "Maps\\None.jpg", w, h), 0);
    EXPECT_EQ(DecodeJpegFrame(*frame, nullptr, 0, "x"), 0);
    frame->Release();
}

} // namespace
