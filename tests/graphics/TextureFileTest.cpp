// The texture file reader and writer: hand-made bytes, round trips and the damaged files it refuses.
#include "core/CMemoryStream.h"
#include "core/OptionalLibraries.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "tests/graphics/TextureFixture.h"

#include <cmath>

namespace
{

using graphicstest::Image;
using graphicstest::Picture;
using graphicstest::Put;
using TextureFiles = graphicstest::TextureGraphics;

constexpr uint32_t Magic = 0x00584554;
constexpr uint32_t SizeFlags = 0x3000002; // image, width, height

// Reads bytes as a texture file; 1 or 0.
int32_t ReadBytes(std::vector<uint8_t> bytes, CTexture& texture, TextureFileInfo& info, uint32_t forced = 0)
{
    auto size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), block);
    int32_t result = 0;
    {
        // The stream is given the addresses of block and size, so the inner scope ends its life
        // before the block is freed.
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        result = TextureReadStream(texture, stream, "Textures\\Test.tex", info, 1024, forced);
    }
    delete[] block;
    return result;
}

TEST_F(TextureFiles, HandMadeFilesReadAsTheirLayoutSays)
{
    {
        // Header flags 0x2 alone: one image, the format word, then one 1 x 1 pixel (0xAARRGGBB in the file).
        std::vector<uint8_t> bytes;
        // Reading swaps red and blue and leaves alpha and green in place, so 0x80112233 is stored
        // as 0x80332211.
        Put(bytes, {Magic, 0, 0x2, 0x8888, 0x80112233});
        CTexture texture;
        TextureFileInfo info;
        ASSERT_EQ(ReadBytes(bytes, texture, info), 1);
        ASSERT_EQ(texture.GetFrameCount(), 1);
        const CTextureFrame* frame = texture.GetFrame(0);
        EXPECT_EQ(frame->m_width, 1);
        EXPECT_EQ(frame->m_height, 1);
        EXPECT_EQ(frame->GetPixels()[0], 0x80332211u);
        EXPECT_EQ(frame->m_lastWord, 0x80332211u);
    }
    {
        // Frame count 2: two records, each with its frame header; the second repeats the first by index 0.
        std::vector<uint8_t> bytes;
        // Flag 0x80000000 announces the frame count that follows. In the first record 0x10000 adds
        // one word after the size, which lands in m_params[0]; in the second, 0x8000000 means that
        // the next word is the index of an image to repeat.
        Put(bytes, {Magic, 1, 0x80000000, 2});
        Put(bytes, {Magic, 2, SizeFlags | 0x10000, 0x8888, 2, 1, 77, 0xFF0000FF, 0xFF00FF00});
        Put(bytes, {Magic, 0, 0x8000000, 0});
        CTexture texture;
        TextureFileInfo info;
        ASSERT_EQ(ReadBytes(bytes, texture, info), 1);
        ASSERT_EQ(texture.GetFrameCount(), 2);
        EXPECT_EQ(info.frames, 2u);
        // A repeated image is the same frame object with a second reference, not a copy.
        EXPECT_EQ(texture.GetFrame(1), texture.GetFrame(0));
        EXPECT_EQ(texture.GetFrame(0)->m_refs, 2);
        EXPECT_EQ(texture.GetFrame(0)->m_params[0], 77u);
        EXPECT_EQ(texture.GetFrame(0)->GetPixels()[0], 0xFFFF0000u);
    }
    {
        // 64 x 64 with 4 mip levels reads 5440 words and keeps the last one.
        std::vector<uint8_t> bytes;
        // The levels add up to 4096 + 1024 + 256 + 64 = 5440 words.
        Put(bytes, {Magic, 0, SizeFlags | 0x4, 0x8888, 64, 64, 4});
        for (uint32_t i = 0; i < 5440; ++i)
            Put(bytes, {i});
        CTexture texture;
        TextureFileInfo info;
        ASSERT_EQ(ReadBytes(bytes, texture, info), 1);
        EXPECT_EQ(texture.GetFrame(0)->m_pixelCount, 5440);
        EXPECT_EQ(texture.GetFrame(0)->m_lastWord, 0x3F1500u); // 5439 read as 0xAARRGGBB
    }
}

TEST_F(TextureFiles, UnusedSideColoursShareTheFirstImage)
{
    // Only colours 0 and 2 are in use, so colours 1 and 3 may be dropped; the skipped mask has one
    // bit per side colour, giving 0b1010.
    UseColours({0, 2});
    TexWriterFile file;
    file.frames = 2;
    file.sideColours = 4;
    for (uint32_t i = 0; i < 8; ++i)
        file.images.push_back(Image(2, 2, i));
    const std::vector<uint8_t> bytes = [&]
    {
        std::string error;
        return WriteTexFile(file, error);
    }();
    CTexture texture;
    TextureFileInfo info;
    ASSERT_EQ(ReadBytes(bytes, texture, info), 1);
    EXPECT_EQ(info.skippedSideColours, 0b1010u);
    // Images are ordered by frame and then by side colour, so image i has colour i % 4. The odd
    // ones, 1, 3, 5 and 7, all share image 0, even those of the second frame, and image 0 ends
    // with its own reference plus four.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(texture.GetFrame(i) == texture.GetFrame(0), i % 2 == 1 || i == 0) << i;
    EXPECT_EQ(texture.GetFrame(0)->m_refs, 5);

    // Forced colours are kept although no player uses them.
    CTexture forced;
    // The forced mask uses the same bits: 0b0010 keeps colour 1, which leaves only colour 3 to
    // skip.
    ASSERT_EQ(ReadBytes(bytes, forced, info, 0b0010), 1);
    EXPECT_EQ(info.skippedSideColours, 0b1000u);
    EXPECT_NE(forced.GetFrame(1), forced.GetFrame(0));
}

TEST_F(TextureFiles, DamagedFilesAreRefusedWithATraceLineNamingTheFile)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> words;
    };
    // Several rows sit just past a limit: 4097 is one above the greatest width, and a 4 x 4
    // picture has three levels (4, 2, 1), so a count of 4 is one too many. The counts 1024 and 128
    // pass the limit only as a product, 131072. The repeat rows show that an index must name an
    // image already read.
    const Case cases[] = {
        {"wrong magic", {0x00584555, 0, 0x2, 0x8888, 0}},
        {"version 3", {Magic, 3, 0x2, 0x8888, 0}},
        {"no image flag", {Magic, 0, 0x0, 0x8888, 0}},
        {"unknown format", {Magic, 0, 0x2, 0x1234, 0}},
        {"short pixels", {Magic, 0, SizeFlags, 0x8888, 4, 4, 1, 2, 3}},
        {"width above 4096", {Magic, 0, SizeFlags, 0x8888, 4097, 1}},
        {"height 0", {Magic, 0, SizeFlags, 0x8888, 4, 0}},
        {"mips below 1 x 1", {Magic, 0, SizeFlags | 0x4, 0x8888, 4, 4, 4}},
        {"huge mip count", {Magic, 0, SizeFlags | 0x4, 0x8888, 4096, 4096, 0xFFFFFFFF}},
        {"counts over 65536", {Magic, 0, 0xC0000000, 1024, 128}},
        {"17 side colours", {Magic, 0, 0x10000000, 17}},
        {"repeat of a later image", {Magic, 0, 0x80000000, 2, Magic, 0, 0x8000000, 1}},
        {"repeat of a missing image", {Magic, 0, 0x80000000, 2, Magic, 0, 0x2, 0x8888, 5, Magic, 0, 0x8000000, 7}},
        {"jpeg data beyond the file", {Magic, 0, SizeFlags, 0x20000888, 8, 8, 0x7FFFFFFF}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t word : c.words)
            Put(bytes, {word});
        CTexture texture;
        TextureFileInfo info;
        EXPECT_EQ(ReadBytes(bytes, texture, info), 0) << c.what;
    }
    // The name in the trace line is the one ReadBytes hands to the reader, since a memory stream
    // comes from no real path.
    EXPECT_NE(Trace().find("Texture Textures\\Test.tex refused"), std::string::npos);
}

TEST_F(TextureFiles, TheWritersBytesOfATwoFrameFileMatchAHandMadeFixture)
{
    TexWriterFile file;
    file.frames = 2;
    TexWriterImage first = Image(2, 1);
    first.pixels = {0xFF0000FF, 0x8000FF00};
    first.flags = 0x20;
    first.params[0] = 5;
    // Bit 0 of the mask makes the writer store params[0] after the size and set flag 0x10000.
    first.paramMask = 1;
    TexWriterImage second;
    second.repeatOf = 0;
    file.images = {first, second};
    std::string error;
    const std::vector<uint8_t> written = WriteTexFile(file, error);

    std::vector<uint8_t> expected;
    Put(expected, {Magic, 0, 0x80000000, 2});
    // The flags combine SizeFlags, the parameter bit 0x10000 and the image's own 0x20. Red and
    // blue are swapped on writing as on reading: 0xFF0000FF becomes 0xFFFF0000, while 0x8000FF00
    // looks unchanged because its red and blue are both 0.
    Put(expected, {Magic, 0, 0x3010022, 0x8888, 2, 1, 5, 0xFFFF0000, 0x8000FF00});
    // The repeat takes four words and carries neither format, size nor pixels.
    Put(expected, {Magic, 0, 0x8000000, 0});
    EXPECT_EQ(written, expected) << error;

    // Counts whose product is not the number of images are not written.
    file.frames = 3;
    // Three frames would need three images and the list holds two; the refusal shows as an empty
    // result.
    EXPECT_TRUE(WriteTexFile(file, error).empty());
}

TEST_F(TextureFiles, WrittenFilesReadBackPixelForPixel)
{
    TexWriterFile file;
    file.levels = 2;
    TexWriterImage mipped = Image(8, 4, 1, 0x200);
    mipped.levels = 3;
    // The chain replaces the single level and must agree with levels: 8 x 4, 4 x 2 and 2 x 1 make
    // 32 + 8 + 2 = 42 pixels, all compared after reading.
    mipped.pixels = BuildMipChain(mipped.pixels.data(), 8, 4, 3);
    TexWriterImage grey = Image(3, 3, 2);
    grey.format = CTextureFrame::FormatGrey;
    // Grey frames keep one byte per pixel, so the source is cut to its low byte to be comparable
    // with GetBytes below.
    for (uint32_t& p : grey.pixels)
        p &= 0xFF;
    file.images = {mipped, grey};
    WriteTex("Textures\\RoundTrip.tex", file);

    CTexture texture;
    TextureFileInfo info;
    // The case of the name differs from the written one on purpose: the lookup must ignore it.
    ASSERT_EQ(TextureReadFile(texture, "textures\\roundtrip.TEX", info, 1024, 0), 1);
    EXPECT_EQ(info.levels, 2u);
    const CTextureFrame* a = texture.GetFrame(0);
    ASSERT_EQ(a->m_mipLevels, 3);
    EXPECT_EQ(a->m_flags & 0x200u, 0x200u);
    EXPECT_TRUE(std::equal(mipped.pixels.begin(), mipped.pixels.end(), a->GetPixels()));
    const CTextureFrame* b = texture.GetFrame(1);
    ASSERT_EQ(b->m_format, CTextureFrame::FormatGrey);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(b->GetBytes()[i], grey.pixels[static_cast<size_t>(i)]) << i;

    EXPECT_EQ(TextureReadFile(texture, "Textures\\Missing.tex", info, 1024, 0), 0);
    EXPECT_NE(Trace().find("Texture Textures\\Missing.tex not found"), std::string::npos);
}

TEST_F(TextureFiles, JpegBlocksDecodeOpaqueAndMustMatchTheirFrame)
{
    // The JPEG library is optional, so it is bound on demand and the test is skipped where that
    // fails.
    if (IsJpegLibraryLoaded() == 0 && BindJpegLibrary() == 0)
        GTEST_SKIP() << "no JPEG library";
    TexWriterFile file;
    TexWriterImage image = Image(16, 8);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = 0xFF000000u | 0x2040C0u; // a flat colour survives the codec closely
    image.format = CTextureFrame::FormatJpeg;
    file.images = {image};
    std::string error;
    std::vector<uint8_t> bytes = WriteTexFile(file, error);
    ASSERT_FALSE(bytes.empty()) << error;
    CTexture texture;
    TextureFileInfo info;
    ASSERT_EQ(ReadBytes(bytes, texture, info), 1);
    // Pixel 37 lies at row 2, column 5 of the 16 wide picture. Alpha must be exactly 0xFF, but the
    // colours get a tolerance of 3 because JPEG is lossy; red, 0xC0, is in the low byte.
    const uint32_t p = texture.GetFrame(0)->GetPixels()[37];
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<double>(p & 0xFF), 0xC0, 3);
    EXPECT_NEAR(static_cast<double>(p >> 16 & 0xFF), 0x20, 3);

    // The same data under a header that claims 16 x 9: the picture does not fit the frame and is refused.
    bytes[20] = 9;
    // Byte 20 is the low byte of the sixth word, the height, after magic, version, flags, format
    // and width. The JPEG data still describes 16 x 8, so the mismatch appears only once the
    // picture is compared with its frame.
    EXPECT_EQ(ReadBytes(bytes, texture, info), 0);
    EXPECT_NE(Trace().find("JPEG picture of another size"), std::string::npos);
}

} // namespace
