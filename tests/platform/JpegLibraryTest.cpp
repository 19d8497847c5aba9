/*
 * Tests loading the JPEG library at run time and the reading and writing built on top of it. The
 * fixture loads the library before each of its tests, skips the test where that fails, and frees
 * the library afterwards. The tests encode a computed gradient, decode the bytes in several pixel
 * orders and compare the results, then try damaged data and memory supplied by the caller.
 */
#include "platform/JpegLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

using platform::JpegImage;
using platform::JpegLibrary;
using platform::JpegPixelOrder;

namespace
{

// Red grows from left to right and green from top to bottom while blue stays at 40, so swapped
// channels or axes show up in a comparison. Both sides must be at least 2, because the divisors
// are width - 1 and height - 1. At width 37, x = 18 gives 18 * 255 / 36 = 127.
std::vector<uint8_t> Gradient(int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            pixels.push_back(static_cast<uint8_t>(x * 255 / (width - 1)));
            pixels.push_back(static_cast<uint8_t>(y * 255 / (height - 1)));
            pixels.push_back(40);
        }
    return pixels;
}

} // namespace

TEST(JpegLibrary, DisabledByTheEnvironment)
{
    setenv("TARNHELVE_DISABLE_JPEG", "1", 1);
    EXPECT_FALSE(JpegLibrary::Load());
    EXPECT_FALSE(JpegLibrary::IsLoaded());
    JpegImage image;
    std::vector<uint8_t> file;
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_FALSE(platform::JpegRead(pixel, sizeof pixel, JpegPixelOrder::Rgb, image));
    EXPECT_FALSE(platform::JpegWrite(pixel, 1, 1, JpegPixelOrder::Rgb, 75, file));
    // The switch has to go before the next Load, so that its refusal comes from the library name
    // and not from the environment.
    unsetenv("TARNHELVE_DISABLE_JPEG");
    EXPECT_FALSE(JpegLibrary::Load("libtarnhelve-no-such-library.so"));
}

class JpegCodec : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!JpegLibrary::Load())
            GTEST_SKIP() << "libjpeg.so.62 is not installed";
    }
    // GoogleTest runs this even when SetUp skipped the test, so Free is also called after a Load
    // that failed.
    void TearDown() override { JpegLibrary::Free(); }
};

TEST_F(JpegCodec, RoundTripInEveryPixelOrder)
{
    const int32_t width = 37, height = 21; // not a multiple of the block size
    std::vector<uint8_t> rgb = Gradient(width, height);
    std::vector<uint8_t> file;
    ASSERT_TRUE(platform::JpegWrite(rgb.data(), width, height, JpegPixelOrder::Rgb, 95, file));
    ASSERT_GT(file.size(), 4u);
    // A JPEG file starts with the start-of-image marker, FF D8.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);

    JpegImage image;
    ASSERT_TRUE(platform::JpegRead(file.data(), file.size(), JpegPixelOrder::Rgb, image));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), rgb.size());
    // The compression is lossy even at quality 95, so samples may differ from the source by up to
    // 12.
    for (size_t i = 0; i < rgb.size(); ++i)
        ASSERT_NEAR(image.pixels[i], rgb[i], 12) << i;

    JpegImage bgr;
    ASSERT_TRUE(platform::JpegRead(file.data(), file.size(), JpegPixelOrder::Bgr, bgr));
    // This compares with the decoded RGB picture, not the source: both come from the same
    // compressed bytes, so only the channel order may differ and the match can be exact.
    for (size_t i = 0; i < rgb.size(); i += 3)
    {
        EXPECT_EQ(bgr.pixels[i], image.pixels[i + 2]);
        EXPECT_EQ(bgr.pixels[i + 2], image.pixels[i]);
    }
    // Four-byte pixels are the three-byte ones with an opaque fourth byte; they are only read, never written.
    JpegImage rgba;
    ASSERT_TRUE(platform::JpegRead(file.data(), file.size(), JpegPixelOrder::Rgba, rgba));
    // 37 * 21 pixels take 2331 bytes at three a pixel and 3108 at four.
    ASSERT_EQ(rgba.pixels.size(), rgb.size() / 3 * 4);
    for (size_t p = 0; p < rgb.size() / 3; ++p)
    {
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(rgba.pixels[4 * p + c], image.pixels[3 * p + c]) << p;
        ASSERT_EQ(rgba.pixels[4 * p + 3], 0xFF) << p;
    }
    std::vector<uint8_t> refused;
    EXPECT_FALSE(platform::JpegWrite(rgba.pixels.data(), width, height, JpegPixelOrder::Rgba, 95, refused));
    // Writing from BGR pixels gives the same picture.
    std::vector<uint8_t> swapped(rgb);
    for (size_t i = 0; i < swapped.size(); i += 3)
        std::swap(swapped[i], swapped[i + 2]);
    std::vector<uint8_t> fromBgr;
    ASSERT_TRUE(platform::JpegWrite(swapped.data(), width, height, JpegPixelOrder::Bgr, 95, fromBgr));
    EXPECT_EQ(fromBgr, file);
}

TEST_F(JpegCodec, BadDataIsRefused)
{
    std::vector<uint8_t> file;
    std::vector<uint8_t> rgb = Gradient(16, 16);
    ASSERT_TRUE(platform::JpegWrite(rgb.data(), 16, 16, JpegPixelOrder::Rgb, 300, file)); // quality limited

    JpegImage image;
    const uint8_t garbage[] = {0x00, 0x01, 0x02, 0x03, 0x04};
    EXPECT_FALSE(platform::JpegRead(garbage, sizeof garbage, JpegPixelOrder::Rgb, image));
    EXPECT_TRUE(image.pixels.empty());
    // Two bytes hold just the start marker, with no header behind it.
    EXPECT_FALSE(platform::JpegRead(file.data(), 2, JpegPixelOrder::Rgb, image));
    EXPECT_FALSE(platform::JpegRead(file.data(), 0, JpegPixelOrder::Rgb, image));
    // A picture cut short after its header decodes (the rest is filled in) without reading past the data.
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() * 3 / 4));
    // Either outcome is accepted here; a picture that does decode must have its full 768 bytes.
    if (platform::JpegRead(cut.data(), cut.size(), JpegPixelOrder::Rgb, image))
    {
        EXPECT_EQ(image.pixels.size(), 16u * 16u * 3u);
    }
    // A header that claims a huge picture is refused before anything is allocated for it.
    std::vector<uint8_t> huge(file);
    // Two length bytes and one precision byte follow the marker, so the height sits at i + 5 and
    // the width at i + 7. Both become 0xFFF0 = 65520, which at three bytes a pixel would need
    // almost 12 GiB. The bound i + 8 keeps the writes inside the data.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
    {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) // start of frame: length, precision, height, width
        {
            huge[i + 5] = 0xFF;
            huge[i + 6] = 0xF0;
            huge[i + 7] = 0xFF;
            huge[i + 8] = 0xF0;
            break;
        }
    }
    EXPECT_FALSE(platform::JpegRead(huge.data(), huge.size(), JpegPixelOrder::Rgb, image));
    EXPECT_FALSE(platform::JpegWrite(rgb.data(), 0, 16, JpegPixelOrder::Rgb, 75, file));
}

TEST_F(JpegCodec, DecodesIntoTheCallersMemoryOrRefusesWithoutIt)
{
    const int32_t width = 37, height = 21;
    std::vector<uint8_t> rgb = Gradient(width, height);
    std::vector<uint8_t> file;
    ASSERT_TRUE(platform::JpegWrite(rgb.data(), width, height, JpegPixelOrder::Rgb, 95, file));
    JpegImage image;
    ASSERT_TRUE(platform::JpegRead(file.data(), file.size(), JpegPixelOrder::Rgba, image));

    struct Target
    {
        std::vector<uint8_t> memory;
        int32_t asked = 0;
        bool refuse = false;
    } target;
    // The lambda captures nothing; its state travels through the context pointer, which is the
    // Target passed beside it.
    const auto give = [](void* context, int32_t w, int32_t h) -> uint8_t*
    {
        auto* t = static_cast<Target*>(context);
        ++t->asked;
        if (t->refuse)
            return nullptr;
        t->memory.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        return t->memory.data();
    };
    // Asked once, with the picture's size; the pixels are JpegRead's.
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(platform::JpegReadInto(file.data(), file.size(), JpegPixelOrder::Rgba, give, &target, w, h));
    EXPECT_EQ(target.asked, 1);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(target.memory, image.pixels);

    // No memory refuses the picture (its size still told); data that does not decode never asks.
    target.refuse = true;
    EXPECT_FALSE(platform::JpegReadInto(file.data(), file.size(), JpegPixelOrder::Rgba, give, &target, w, h));
    EXPECT_EQ(target.asked, 2);
    EXPECT_EQ(w, width);
    const uint8_t garbage[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_FALSE(platform::JpegReadInto(garbage, sizeof garbage, JpegPixelOrder::Rgba, give, &target, w, h));
    // The count stays at 2 because garbage fails before memory is requested, and the width goes
    // back to 0 instead of keeping the 37 of the call before.
    EXPECT_EQ(target.asked, 2);
    EXPECT_EQ(w, 0);
}
