/*
 * Holds the bitmap codec to its contract from both sides: pictures it encodes must decode to equal
 * pixels, and files built or damaged byte by byte must be read exactly or refused. Pattern
 * supplies the pixels, while Put16 and Put32 overwrite header fields at fixed offsets in a byte
 * vector. Pixels are compared as 32-bit values, top row first, with red in the low byte and alpha
 * in the high one. The last test also goes through the trace log, since a refusal has to leave its
 * reason there.
 */
#include "core/TraceLog.h"
#include "graphics/services/CBmpCodec.h"
#include "platform/ComputerName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Colours are spread by a multiplier so that swapped pixels, rows or channels show up. Pixel 1 is
// 0x253779B1 with alpha (37 in the top byte) and 0xFF3779B1 without. Files of 24 bits hold no
// alpha, so only opaque pixels can come back equal from them.
std::vector<uint32_t> Pattern(int32_t width, int32_t height, bool withAlpha)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (withAlpha ? static_cast<uint32_t>(i * 37 % 256) << 24 : 0xFF000000u) |
                    static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
    return pixels;
}

// Writes the low byte first, as bitmap headers need: -2 becomes FE FF FF FF. The vector must
// already reach at + 4, since nothing grows here.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

// Widths 1, 3 and 5 need row padding at 24 bits; both row orders and both bit counts come back unchanged.
TEST(BmpCodec, RoundTripsEveryFormItWrites)
{
    for (int32_t bits : {24, 32})
    {
        for (bool topDown : {false, true})
        {
            for (int32_t width : {1, 3, 4, 5})
            {
                const int32_t height = 3;
                const std::vector<uint32_t> pixels = Pattern(width, height, bits == 32);
                const std::vector<uint8_t> file = CBmpCodec::Encode(pixels.data(), width, height, bits, topDown);
                // Rows are filled up to a multiple of 4 bytes: width 3 at 24 bits takes 9 bytes
                // and is stored as 12, width 5 takes 15 and is stored as 16. The 54 below is the
                // 14-byte file header plus the 40-byte information header.
                const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(bits / 8) + 3) / 4 * 4;
                ASSERT_EQ(file.size(), 54 + rowBytes * height);
                CBmpImage image;
                ASSERT_TRUE(CBmpCodec::Decode(file.data(), file.size(), image, "pattern.bmp"))
                    << bits << " bits, width " << width << (topDown ? ", top-down" : "");
                EXPECT_EQ(image.width, width);
                EXPECT_EQ(image.height, height);
                EXPECT_EQ(image.pixels, pixels) << bits << " bits, width " << width << (topDown ? ", top-down" : "");
            }
        }
    }
}

// Hand-made files: a 2 x 2 picture at 24 bits bottom-up with a gap before its pixels, and one at 8 bits with a
// palette of two colours, top-down.
TEST(BmpCodec, ReadsHandMadeFiles)
{
    std::vector<uint8_t> rgb = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, // data at 58: 4 bytes of gap
                                40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE,
                                // bottom row: blue, then white; padded to 8 bytes
                                0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,
                                // top row: red, then green
                                0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    CBmpImage image;
    ASSERT_TRUE(CBmpCodec::Decode(rgb.data(), rgb.size(), image, "rgb.bmp"));
    // The file stores blue, green, red and puts the bottom row first; the result starts with the
    // top row. Red, bytes 0, 0, 0xFF, becomes 0xFF0000FF.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}));

    std::vector<uint8_t> indexed(54 + 8 + 8, 0);
    indexed[0] = 'B';
    indexed[1] = 'M';
    Put32(indexed, 10, 62);
    Put32(indexed, 14, 40);
    Put32(indexed, 18, 2);
    // A negative height marks rows stored from the top down, so the picture is 2 high and its
    // first stored row is row 0.
    Put32(indexed, 22, static_cast<uint32_t>(-2));
    Put16(indexed, 26, 1);
    Put16(indexed, 28, 8);
    Put32(indexed, 46, 2);                            // two palette entries
    Put32(indexed, 54, 0x00102030);                   // colour 0: red 0x10, green 0x20, blue 0x30
    Put32(indexed, 58, 0x00FFFFFF);                   // colour 1: white
    const uint8_t rows[8] = {0, 1, 0, 0, 1, 0, 0, 0}; // top row 0 1, bottom row 1 0, each padded to 4
    std::copy(rows, rows + 8, indexed.begin() + 62);
    ASSERT_TRUE(CBmpCodec::Decode(indexed.data(), indexed.size(), image, "indexed.bmp"));
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF302010, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF302010}));
}

// Every size comes from the file: a picture whose sizes, offsets or rows leave the file, or that is of another
// kind, is refused with nothing read.
TEST(BmpCodec, RefusesDamagedAndForeignPictures)
{
    const std::vector<uint32_t> pixels = Pattern(4, 4, false);
    const std::vector<uint8_t> good = CBmpCodec::Encode(pixels.data(), 4, 4, 24);
    struct Case
    {
        const char* what;
        size_t offset; // where the change goes; SIZE_MAX: cut the file to `value` bytes
        int width;     // 2 or 4 bytes
        uint32_t value;
    };
    // Each row alters one field or the length of a good file of 102 bytes: 54 of headers and 4
    // rows of 12. A height of 5 would need 60 bytes of rows where 48 exist, and a data offset of
    // 58 would end the rows at 106. 0x4142 goes in low byte first, giving "BA", so a right first
    // letter alone is not enough. 0x80000000 has no positive counterpart in 32 bits and cannot
    // simply be negated.
    const Case cases[] = {
        {"shorter than the headers", SIZE_MAX, 0, 53},
        {"rows cut short", SIZE_MAX, 0, 54 + 12 * 4 - 1},
        {"not BM", 0, 2, 0x4142},
        {"width 0", 18, 4, 0},
        {"negative width", 18, 4, static_cast<uint32_t>(-4)},
        {"width above 4096", 18, 4, 4097},
        {"height 0", 22, 4, 0},
        {"height above 4096", 22, 4, 4097},
        {"top-down height beyond 4096", 22, 4, static_cast<uint32_t>(-4097)},
        {"most negative height", 22, 4, 0x80000000u},
        {"width beyond the rows present", 18, 4, 4000},
        {"height beyond the rows present", 22, 4, 5},
        {"data offset beyond the file", 10, 4, 10000},
        {"data offset inside the headers", 10, 4, 20},
        {"data offset leaving too few rows", 10, 4, 58},
        {"information header larger than the file", 14, 4, 0x7FFFFFFF},
        {"information header too small", 14, 4, 12},
        {"two planes", 26, 2, 2},
        {"16 bits", 28, 2, 16},
        {"1 bit", 28, 2, 1},
        {"run-length compressed", 30, 4, 1},
        {"bit fields on 24 bits", 30, 4, 3},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        if (c.offset == SIZE_MAX)
            bytes.resize(c.value);
        else if (c.width == 2)
            Put16(bytes, c.offset, static_cast<uint16_t>(c.value));
        else
            Put32(bytes, c.offset, c.value);
        CBmpImage image;
        EXPECT_FALSE(CBmpCodec::Decode(bytes.data(), bytes.size(), image, "damaged.bmp")) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
    }

    // A palette larger than 256 colours, or one that runs into the pixels.
    std::vector<uint8_t> indexed = good;
    // At 8 bits the 4 rows need just 16 bytes, which the file has, so the palette is the reason
    // for both refusals. 300 entries exceed the limit; 16 entries of 4 bytes would end at 54 + 64
    // = 118, past the start of the pixels at 54.
    Put16(indexed, 28, 8);
    Put32(indexed, 46, 300);
    CBmpImage image;
    EXPECT_FALSE(CBmpCodec::Decode(indexed.data(), indexed.size(), image, "palette.bmp"));
    Put32(indexed, 46, 16);
    EXPECT_FALSE(CBmpCodec::Decode(indexed.data(), indexed.size(), image, "palette.bmp"));
    EXPECT_FALSE(CBmpCodec::Decode(nullptr, 0, image, "none"));
}

TEST(BmpCodec, WritesNothingItCouldNotReadBack)
{
    const uint32_t pixel = 0xFF000000;
    EXPECT_TRUE(CBmpCodec::Encode(&pixel, 1, 1, 16).empty());
    EXPECT_TRUE(CBmpCodec::Encode(&pixel, 0, 1, 24).empty());
    // Only one pixel lies behind the pointer, so the width has to be refused before the row is
    // read.
    EXPECT_TRUE(CBmpCodec::Encode(&pixel, 4097, 1, 24).empty());
    EXPECT_TRUE(CBmpCodec::Encode(nullptr, 1, 1, 24).empty());
}

TEST(BmpCodec, ARefusalLeavesATraceLine)
{
    testsupport::TempDir folder;
    OpenTraceLog(folder.Path().c_str());
    // The bytes after the two letters are zero, so the information header size at offset 14 reads
    // 0; the trace line has to name that reason and the name given to Decode.
    const uint8_t header[54] = {'B', 'M'};
    CBmpImage image;
    EXPECT_FALSE(CBmpCodec::Decode(header, sizeof header, image, "Levels\\Preview.bmp"));
    // Closing comes first so that the line is in the file when it is read back.
    CloseTraceLog();
    const std::vector<unsigned char> bytes =
        testsupport::ReadFileBytes(folder / (platform::GetComputerName() + "-Trace.txt"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("Bitmap Levels\\Preview.bmp refused: information header size out of range"), std::string::npos)
        << text;
}
