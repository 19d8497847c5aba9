// Texel packing for device formats, screen unpacking, the detail drop of mip chains and the screen grab.
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TexelPacking.h"
#include "tests/graphics/GraphicsFixture.h"

namespace graphicstest
{
namespace
{

TEST(TexelPacking, PixelPacksForEachFormat)
{
    // Red 0xFF, green 0x80, blue 0, alpha 0x80.
    const uint32_t pixel = 0x800080FF;
    // The pixel holds red in its low byte, while the packed formats put red above green and green
    // above blue, so every case checks reordering as well as truncation. For R5G6B5, red 0xFF >> 3
    // is 31 and green 0x80 >> 2 is 32. X8R8G8B8 still carries the pixel's alpha byte 0x80 in its
    // spare bits.
    const std::pair<TexelFormat, uint32_t> cases[] = {
        {TexelFormat::A8R8G8B8, 0x80FF8000}, {TexelFormat::X8R8G8B8, 0x80FF8000},
        {TexelFormat::R5G6B5, 31u << 11 | 32u << 5},  {TexelFormat::A1R5G5B5, 1u << 15 | 31u << 10 | 16u << 5},
        {TexelFormat::A4R4G4B4, 8u << 12 | 15u << 8 | 8u << 4}, {TexelFormat::R3G3B2, 7u << 5 | 4u << 2},
        {TexelFormat::A8R3G3B2, 0x80u << 8 | 7u << 5 | 4u << 2},
    };
    for (const auto& [format, packed] : cases)
        EXPECT_EQ(PackTexel(pixel, format), packed) << static_cast<int>(format);
    EXPECT_EQ(BitsPerTexel(TexelFormat::R8G8B8), 24);
    EXPECT_EQ(BitsPerTexel(TexelFormat::A1R5G5B5), 16);
    EXPECT_EQ(BitsPerTexel(TexelFormat::R3G3B2), 8);
}

TEST(TexelPacking, ScreenTexelsUnpackWithoutReplicatingBits)
{
    const uint32_t pixel = 0x00FF80FC; // red 0xFC, green 0x80, blue 0xFF
    // Each value is packed and unpacked again, and the bits lost on the way return as zeros: in
    // R3G3B2 red 0xFC becomes 7 and then 0xE0, blue 0xFF becomes 3 and then 0xC0. The alpha set
    // for packing comes back as 0.
    const std::pair<TexelFormat, uint32_t> cases[] = {
        {TexelFormat::X8R8G8B8, 0x00FF80FC}, {TexelFormat::R5G6B5, 0x00F880F8}, {TexelFormat::X1R5G5B5, 0x00F880F8},
        {TexelFormat::A4R4G4B4, 0x00F080F0}, {TexelFormat::R3G3B2, 0x00C080E0},
    };
    for (const auto& [format, unpacked] : cases)
        EXPECT_EQ(UnpackScreenTexel(PackTexel(pixel | 0xFF000000, format), format), unpacked)
            << static_cast<int>(format);
}

TEST(TexelPacking, DetailDropRemovesTopLevelsDownToWidth32)
{
    struct Case
    {
        int32_t size;
        int32_t levels;
        bool fullDetail;
        int32_t detail;
        int32_t width;
        int32_t keptLevels;
        int64_t offset;
    };
    // The offset is the size in words of the removed levels: going from 256 to 64 skips 256 x 256
    // + 128 x 128 = 81920. A picture with a single level, or one already narrower than 32, keeps
    // everything.
    const Case cases[] = {
        {256, 9, false, 4095, 64, 7, 81920}, {256, 9, true, 4096, 256, 9, 0}, {64, 7, false, 4094, 32, 6, 4096},
        {256, 1, false, 4000, 256, 1, 0},    {16, 5, false, 4000, 16, 5, 0},
    };
    for (const Case& c : cases)
    {
        const DetailReduction r = ReduceDetail(c.size, c.size, c.levels, DetailDrop(c.fullDetail, 1, c.detail));
        EXPECT_EQ(r.width, c.width) << c.size << " " << c.detail;
        EXPECT_EQ(r.height, c.width);
        EXPECT_EQ(r.levels, c.keptLevels);
        EXPECT_EQ(r.offsetWords, c.offset);
    }
}

class ScreenGrab : public RecordingGraphics
{
};

TEST_F(ScreenGrab, InclusiveRectangleWritesItsWordsOnly)
{
    ASSERT_EQ(Start(), 1);
    // Both corners are inclusive, so 0,0 to 1,1 fills four words, and the fifth is a sentinel that
    // must keep its 1.
    uint32_t words[5] = {1, 1, 1, 1, 1};
    GraphDriver.GraphGrabScreenRect(0, 0, 1, 1, words);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4], 1u);
    EXPECT_EQ(Device().CountLines("ReadPixels 0 0 2 2 = 1"), 1);
    GraphDriver.GraphGrabScreenRect(639, 479, 640, 479, words);
    EXPECT_EQ(Device().CountLines("ReadPixels 639 479 2 1 = 0"), 1);
}

} // namespace
} // namespace graphicstest
