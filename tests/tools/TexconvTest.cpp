/*
 * Drives the built texconv through its pack, info, unpack and bmp commands and checks the results
 * by exit status, printed fields and decoded pixels. Generated pictures are written as PNG files,
 * packed into one texture, described, and unpacked to PNG files again, which must equal the
 * originals. A second test covers refused input and the size of a written BMP.
 */
#include "platform/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

namespace
{

// Gives the same pixels for the same seed. Every third pixel is opaque and the others have at
// least alpha 0x40, so lost or altered alpha shows up. With seed 1 the first two pixels are
// 0xFF000061 and 0xDE377A12.
std::vector<uint32_t> Picture(int32_t w, int32_t h, uint32_t seed)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 2654435761u + seed * 97u) | (i % 3 == 0 ? 0xFF000000u : 0x40000000u);
    return pixels;
}

// A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
void WritePng(const std::string& path, int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    std::string error;
    ASSERT_TRUE(platform::PngWrite(path, w, h, pixels.data(), false, error)) << error;
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::vector<uint32_t> ReadPng(const std::string& path, int32_t& w, int32_t& h)
{
    std::vector<uint32_t> pixels;
    std::string error;
    EXPECT_TRUE(platform::PngRead(path, w, h, pixels, error)) << path << ": " << error;
    return pixels;
}

} // namespace

TEST(Texconv, PackThenUnpackGivesEveryPixelBack)
{
    testsupport::TempDir dir;
    const std::vector<uint32_t> a = Picture(16, 8, 1);
    const std::vector<uint32_t> b = Picture(3, 5, 2);
    WritePng(dir / "a.png", 16, 8, a);
    WritePng(dir / "b.png", 3, 5, b);
    int status = 0;
    // Two pictures fill three frames because --share 2=0 lets frame 2 repeat image 0.
    RunCommand(Quote(Tool("texconv")) + " pack " + Quote(dir / "t.tex") + " " + Quote(dir / "a.png") + " " +
                   Quote(dir / "b.png") + " --frames 3 --share 2=0 --mips --alpha alpha --params 4,5",
               status);
    ASSERT_EQ(status, 0);
    const std::string info = RunCommand(Quote(Tool("texconv")) + " info " + Quote(dir / "t.tex"), status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(info.find("frames 3 side colours 1 levels 1 variants 1"), std::string::npos) << info;
    // Halving stops once a side is 1: 16x8, 8x4, 4x2, 2x1 makes 4 mips, and 3x5, 1x2 makes 2.
    // Parameters that were not given read as 0.
    EXPECT_NE(info.find("image 0 flags 03030026 format 00008888 16x8 mips 4 params 4 5 0 0 0"), std::string::npos)
        << info;
    EXPECT_NE(info.find("image 1 flags 03030026 format 00008888 3x5 mips 2"), std::string::npos) << info;
    EXPECT_NE(info.find("image 2 repeats 0"), std::string::npos) << info;

    ASSERT_EQ(std::filesystem::create_directory(dir / "out"), true);
    RunCommand(Quote(Tool("texconv")) + " unpack " + Quote(dir / "t.tex") + " " + Quote(dir / "out"), status);
    ASSERT_EQ(status, 0);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(ReadPng(dir / "out/image000_level0.png", w, h), a);
    EXPECT_EQ(ReadPng(dir / "out/image001_level0.png", w, h), b);
    // The repeated frame is unpacked as a full picture of its own.
    EXPECT_EQ(ReadPng(dir / "out/image002_level0.png", w, h), a);
    // Only the size matters here; level 3 is the last mip, 2x1.
    ReadPng(dir / "out/image000_level3.png", w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
}

TEST(Texconv, RefusesCountsThatDoNotMatchThePictures)
{
    testsupport::TempDir dir;
    WritePng(dir / "a.png", 4, 4, Picture(4, 4, 0));
    int status = 0;
    // One picture cannot fill two sides.
    RunCommand(Quote(Tool("texconv")) + " pack " + Quote(dir / "t.tex") + " " + Quote(dir / "a.png") +
                   " --sides 2 2>/dev/null",
               status);
    EXPECT_EQ(status, 1);
    RunCommand(Quote(Tool("texconv")) + " info " + Quote(dir / "a.png") + " 2>/dev/null", status);
    EXPECT_EQ(status, 1);
    RunCommand(Quote(Tool("texconv")) + " bmp " + Quote(dir / "a.png") + " " + Quote(dir / "a.bmp"), status);
    EXPECT_EQ(status, 0);
    // A 54-byte header and 4 rows of 4 pixels at 3 bytes: 12 bytes a row is already a multiple of
    // 4, so no padding is added and the file has 102 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "a.bmp"), 54u + 4 * 12);
}
