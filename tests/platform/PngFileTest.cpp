/*
 * Writes small pictures to temporary files and reads them back to compare size and pixels, then
 * tests that damaged, missing and zero-width pictures fail.
 */
#include "platform/PngFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

TEST(PngFile, PicturesReadBackAsWritten)
{
    testsupport::TempDir folder;
    // Alpha is the top byte. Colour must survive whatever the alpha is: 0x000000FF is fully
    // transparent and still has to keep its blue.
    const std::vector<uint32_t> pixels = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF123456, 0x01020304, 0xFFFFFFFF};
    std::string error;
    for (const bool opaque : {false, true})
    {
        const std::string path = folder / (opaque ? "rgb.png" : "rgba.png");
        ASSERT_TRUE(platform::PngWrite(path, 3, 2, pixels.data(), opaque, error)) << error;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> read;
        ASSERT_TRUE(platform::PngRead(path, width, height, read, error)) << error;
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        // An opaque picture loses its alpha and reads back with 0xFF there, so 0x01020304 becomes
        // 0xFF020304.
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(read[i], opaque ? (pixels[i] | 0xFF000000) : pixels[i]) << i;
    }
}

TEST(PngFile, DamagedAndMissingPicturesAreRefused)
{
    testsupport::TempDir folder;
    const std::vector<uint32_t> pixels(16, 0xFF00FF00);
    std::string error;
    const std::string path = folder / "cut.png";
    ASSERT_TRUE(platform::PngWrite(path, 4, 4, pixels.data(), false, error));
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    // The first half still begins with the PNG signature, so this data fails later in reading than
    // the junk below.
    bytes.resize(bytes.size() / 2);
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> read;
    EXPECT_FALSE(platform::PngReadMemory(bytes.data(), bytes.size(), width, height, read, error));
    EXPECT_FALSE(error.empty());
    const unsigned char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(platform::PngReadMemory(junk, sizeof(junk), width, height, read, error));
    EXPECT_FALSE(platform::PngRead(folder / "missing.png", width, height, read, error));
    EXPECT_FALSE(platform::PngWrite(folder / "none.png", 0, 4, pixels.data(), false, error));
}

} // namespace
