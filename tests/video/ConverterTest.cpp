// The five texture converters: colours of the BT.601 table in every packing, clamping, row counts, widths that are
// not a multiple of 8, and pictures whose planes are wider than the picture.
#include "VideoStreams.h"

#include "sound/mpeg/MpegVideoDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using videotest::CStreamBuilder;
using videotest::SDecoder;
using videotest::SFlat;

// A source colour and the 8-bit channels the converters must produce from it, before packing.
struct SColour
{
    SFlat yuv;
    int32_t r, g, b;
};

// The last two entries test clamping: Y 0 lies below the black level of 16 and would go negative,
// Y 255 lies above the white level of 235 and would pass 255. White at 235 comes out as 254, not
// 255, because the result is cut off, not rounded.
const SColour Colours[] = {
    {{16, 128, 128}, 0, 0, 0},       {{235, 128, 128}, 254, 254, 254}, {{128, 128, 128}, 130, 130, 130},
    {{81, 90, 240}, 253, 0, 0},      {{145, 54, 34}, 0, 255, 0},       {{41, 240, 110}, 0, 0, 254},
    {{0, 128, 128}, 0, 0, 0},        {{255, 128, 128}, 255, 255, 255},
};

// Low bits are dropped, never rounded: 130 becomes 16 in five bits and 32 in six. Formats 2, 3 and
// 4 are 5-5-5, 5-6-5 and 4-4-4 with red on top; format 1 has red in bits 16 to 23, and the
// default, used for 5, swaps red and blue.
uint32_t Pack(int32_t format, int32_t r, int32_t g, int32_t b)
{
    switch (format)
    {
    case 1: return static_cast<uint32_t>(r << 16 | g << 8 | b);
    case 2: return static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    case 3: return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case 4: return static_cast<uint32_t>((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    default: return static_cast<uint32_t>(b << 16 | g << 8 | r);
    }
}

int32_t PixelBytes(int32_t format) { return format == 1 || format == 5 ? 4 : 2; }

// Copying into a zeroed 32-bit value lets both pixel sizes share one comparison. On a
// little-endian machine a two-byte pixel lands in the low half and the upper half stays 0.
uint32_t PixelAt(const std::vector<uint8_t>& texture, int32_t format, int32_t index)
{
    uint32_t v = 0;
    std::memcpy(&v, texture.data() + static_cast<size_t>(index) * PixelBytes(format), PixelBytes(format));
    return v;
}

// A flat picture gives every pixel the same expected value, so one decoded picture serves all five
// formats.
TEST(VideoConverterTest, ColoursInEveryPacking)
{
    for (const SColour& colour : Colours)
    {
        CStreamBuilder builder(32, 32);
        builder.FlatIntraPicture(colour.yuv);
        SDecoder decoder(builder.File());
        ASSERT_EQ(decoder->DecodePicture(), 1);
        for (int32_t format = 1; format <= 5; ++format)
        {
            // The filler matches none of the expected values, so a pixel that was left unwritten
            // fails too.
            std::vector<uint8_t> texture(static_cast<size_t>(32 * 32 * PixelBytes(format)), 0xAB);
            decoder->YuvToRgb(format, texture.data(), 0, 0, 32, 32, 32);
            const uint32_t expected = Pack(format, colour.r, colour.g, colour.b);
            for (int32_t i = 0; i < 32 * 32; ++i)
                ASSERT_EQ(PixelAt(texture, format, i), expected)
                    << "Y " << int{colour.yuv.y} << " Cb " << int{colour.yuv.cb} << " Cr " << int{colour.yuv.cr}
                    << " format " << format << " pixel " << i;
        }
    }
}

TEST(VideoConverterTest, PackingsOfTheListedColours)
{
    // The packed values themselves, so that the helper above cannot share a mistake with the converters.
    EXPECT_EQ(Pack(3, 254, 254, 254), 0xFFFFu);
    EXPECT_EQ(Pack(2, 254, 254, 254), 0x7FFFu);
    EXPECT_EQ(Pack(4, 254, 254, 254), 0x0FFFu);
    EXPECT_EQ(Pack(3, 253, 0, 0), 0xF800u);
    EXPECT_EQ(Pack(3, 130, 130, 130), (16u << 11) | (32u << 5) | 16u);
    CStreamBuilder builder(16, 16);
    builder.FlatIntraPicture(SFlat{81, 90, 240});
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    uint8_t pixels[16 * 4] = {};
    // In memory the bytes run blue, green, red, 0, so the red of 253 is at index 2. The swapped
    // converter then writes over the same buffer and moves it to index 0.
    decoder->YuvToRgb32(pixels, 0, 0, 16, 1, 16);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 253);
    EXPECT_EQ(pixels[3], 0);
    decoder->YuvToRgb32Swapped(pixels, 0, 0, 16, 1, 16);
    EXPECT_EQ(pixels[0], 253);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[3], 0);
}

// The whole texture is checked after each call, so writing too much is caught as well as writing
// too little.
TEST(VideoConverterTest, RowsAndWidthsWriteExactlyTheirRectangle)
{
    CStreamBuilder builder(256, 256);
    builder.FlatIntraPicture(SFlat{235, 128, 128});
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    struct SCase
    {
        int32_t width, rows, firstRow;
    };
    // 250 and 7 leave a remainder when divided by 8. The case of 254 rows from row 2 ends exactly
    // on the last row, and the last case is a single pixel in row 255.
    const SCase cases[] = {{256, 1, 0}, {256, 1, 1}, {256, 254, 2}, {250, 3, 0}, {7, 5, 0}, {1, 1, 255}};
    for (const SCase& c : cases)
    {
        std::vector<uint16_t> texture(256 * 256, 0x1234);
        // The first row moves only the destination, counted in pixels; the source still starts at
        // 0, 0.
        decoder->YuvToRgb565(texture.data() + c.firstRow * 256, 0, 0, c.width, c.rows, 256);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
            {
                const bool inside = y >= c.firstRow && y < c.firstRow + c.rows && x < c.width;
                ASSERT_EQ(texture[static_cast<size_t>(y * 256 + x)], inside ? 0xFFFF : 0x1234)
                    << "width " << c.width << " rows " << c.rows << " at " << x << ", " << y;
            }
    }
}

TEST(VideoConverterTest, PlanesWiderThanThePictureAreReadWithTheirOwnPitch)
{
    // 200 x 48: planes of 208 samples a row. Each macroblock row has its own grey.
    CStreamBuilder builder(200, 48);
    builder.IntraPicture([](int32_t row, int32_t) { return SFlat{static_cast<uint8_t>(row == 1 ? 235 : 16), 128, 128}; });
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    std::vector<uint32_t> texture(200 * 48, 0x55555555);
    decoder->YuvToRgb32(texture.data(), 0, 0, 200, 48, 200);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 200; ++x)
            ASSERT_EQ(texture[static_cast<size_t>(y * 200 + x)], y / 16 == 1 ? 0xFEFEFEu : 0u) << x << ", " << y;
    // A tile at x = 192 and y = 16 reads the same samples.
    std::vector<uint32_t> tile(8 * 2, 0);
    // The source position does not shift the destination: the tile is written from its own first
    // pixel. Its right edge, 192 + 8, is exactly the picture's width.
    decoder->YuvToRgb32(tile.data(), 192, 16, 8, 2, 8);
    for (uint32_t v : tile)
        EXPECT_EQ(v, 0xFEFEFEu);
}

// DecodePicture is deliberately not called, so the converters have no picture to read and must
// leave the destination as it was.
TEST(VideoConverterTest, NothingIsWrittenBeforeThePicture)
{
    CStreamBuilder builder(32, 32);
    builder.FlatIntraPicture(SFlat{128, 128, 128});
    SDecoder decoder(builder.File());
    // Sized for four-byte pixels, which is also enough for the two-byte formats.
    std::vector<uint32_t> texture(32 * 32, 7);
    for (int32_t format = 1; format <= 5; ++format)
        decoder->YuvToRgb(format, texture.data(), 0, 0, 32, 32, 32);
    for (uint32_t v : texture)
        ASSERT_EQ(v, 7u);
}

} // namespace
