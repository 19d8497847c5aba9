// shotcompare: a folder of screenshots against a folder of golden pictures, by name, with the image tests' tolerance.
#include "platform/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace shot_compare_test
{

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

constexpr int32_t Width = 40;
constexpr int32_t Height = 30;

std::vector<uint32_t> Gradient()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(Width * Height));
    for (int32_t y = 0; y < Height; ++y)
    {
        for (int32_t x = 0; x < Width; ++x)
            pixels[static_cast<size_t>(y * Width + x)] =
                0xFF000000u | static_cast<uint32_t>(x * 6) | static_cast<uint32_t>(y * 8) << 8 | 0x400000u;
    }
    return pixels;
}

void WritePicture(const std::string& path, int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    std::string error;
    ASSERT_TRUE(platform::PngWrite(path, w, h, pixels.data(), true, error)) << error;
}

// The line shotcompare printed for a picture ("NAME: ..."), empty when there is none.
std::string LineOf(const std::string& output, const std::string& name)
{
    const size_t at = output.find(name + ":");
    if (at == std::string::npos || (at > 0 && output[at - 1] != '\n'))
        return {};
    return output.substr(at, output.find('\n', at) - at);
}

std::string Compare(const testsupport::TempDir& dir, const std::string& options, int& status)
{
    return RunCommand(Quote(Tool("shotcompare")) + " " + Quote(dir / "shots") + " " + Quote(dir / "golden") +
                          " --out " + Quote(dir / "out") + options,
                      status);
}

TEST(ShotCompare, EachPictureIsJudgedByTheShareOfDifferingPixelsAndTheMeanDifference)
{
    const struct
    {
        const char* name;
        // Changes the golden gradient into the screenshot.
        std::function<void(std::vector<uint32_t>&)> change;
        bool matches;
    } cases[] = {
        {"same", [](std::vector<uint32_t>&) {}, true},
        // 4 of 1,200 pixels far off (0.33%), the mean still small.
        {"few-pixels",
         [](std::vector<uint32_t>& p)
         {
             for (size_t i = 0; i < 4; ++i)
                 p[i * 97] ^= 0xC0C0C0u;
         },
         true},
        // Every channel off by 8 at most, on a tenth of the picture: no pixel differs, the mean stays below 1.
        {"within-tolerance",
         [](std::vector<uint32_t>& p)
         {
             for (size_t i = 0; i < p.size(); i += 10)
                 p[i] += 8;
         },
         true},
        // 7 pixels far off: 0.58% differ.
        {"patch",
         [](std::vector<uint32_t>& p)
         {
             for (size_t i = 0; i < 7; ++i)
                 p[i * 97] ^= 0xC0C0C0u;
         },
         false},
        // Every channel two too bright: no pixel differs, but the mean difference is 2.
        {"tinted",
         [](std::vector<uint32_t>& p)
         {
             for (uint32_t& pixel : p)
                 pixel += 0x020202u;
         },
         false},
    };
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "shots");
    std::filesystem::create_directories(dir / "golden");
    for (const auto& c : cases)
    {
        std::vector<uint32_t> shot = Gradient();
        c.change(shot);
        WritePicture(dir / ("golden/" + std::string(c.name) + ".png"), Width, Height, Gradient());
        WritePicture(dir / ("shots/" + std::string(c.name) + ".png"), Width, Height, shot);
    }
    WritePicture(dir / "golden/turned.png", Width, Height, Gradient());
    WritePicture(dir / "shots/turned.png", Height, Width, Gradient());

    int status = 0;
    const std::string output = Compare(dir, "", status);
    EXPECT_EQ(status, 1) << output;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string line = LineOf(output, c.name);
        const std::string actual = dir / ("out/" + std::string(c.name) + "-actual.png");
        const std::string difference = dir / ("out/" + std::string(c.name) + "-difference.png");
        if (c.matches)
        {
            EXPECT_EQ(line, std::string(c.name) + ": matches") << output;
            EXPECT_FALSE(std::filesystem::exists(actual));
        }
        else
        {
            // The failure names both pictures it wrote: the screenshot as it came and the difference.
            EXPECT_NE(line.find("pixels differ"), std::string::npos) << output;
            EXPECT_NE(line.find(actual), std::string::npos) << output;
            EXPECT_NE(line.find(difference), std::string::npos) << output;
            int32_t w = 0;
            int32_t h = 0;
            std::vector<uint32_t> pixels;
            std::string error;
            EXPECT_TRUE(platform::PngRead(actual, w, h, pixels, error)) << error;
            EXPECT_TRUE(platform::PngRead(difference, w, h, pixels, error)) << error;
        }
    }
    EXPECT_EQ(LineOf(output, "turned"), "turned: size 30x40, golden 40x30") << output;
    EXPECT_NE(output.find("3 of 6 pictures do not match"), std::string::npos) << output;
}

// A screenshot without its golden and a golden without its screenshot fail; --update-golden writes the goldens of
// the screenshots there are, after which they match, and leaves the others alone. A bad command line exits 2.
TEST(ShotCompare, MissingPicturesFailAndAnUpdateRewritesTheGoldens)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "shots");
    std::filesystem::create_directories(dir / "golden");
    std::vector<uint32_t> shot = Gradient();
    shot[0] ^= 0xFFFFFFu;
    WritePicture(dir / "shots/new.png", Width, Height, shot);
    WritePicture(dir / "golden/gone.png", Width, Height, Gradient());

    int status = 0;
    std::string output = Compare(dir, "", status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(LineOf(output, "new").find("no golden picture"), std::string::npos) << output;
    EXPECT_NE(LineOf(output, "gone").find("no picture"), std::string::npos) << output;

    output = Compare(dir, " --update-golden", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(LineOf(output, "new").find("golden picture rewritten"), std::string::npos) << output;
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint32_t> golden;
    std::string error;
    ASSERT_TRUE(platform::PngRead(dir / "golden/new.png", w, h, golden, error)) << error;
    EXPECT_EQ(golden, shot);
    EXPECT_TRUE(std::filesystem::exists(dir / "golden/gone.png"));

    std::filesystem::remove(dir / "golden/gone.png");
    output = Compare(dir, "", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(LineOf(output, "new"), "new: matches") << output;

    for (const std::string& arguments :
         {std::string(""), Quote(dir / "shots"), Quote(dir / "shots") + " " + Quote(dir / "nothing-here"),
          Quote(dir / "shots") + " " + Quote(dir / "golden") + " --fast"})
    {
        RunCommand(Quote(Tool("shotcompare")) + " " + arguments + " 2>/dev/null", status);
        EXPECT_EQ(status, 2) << arguments;
    }
}

} // namespace shot_compare_test
