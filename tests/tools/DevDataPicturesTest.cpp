// The pictures the running game asks for beyond the meshes' own, as make-devdata writes them: each name is in the
// data, the game's texture reader takes it, and it has the layout its user draws from.
#include "platform/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

namespace
{

class DevDataPictures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new testsupport::TempDir;
        int status = 0;
        RunCommand(Quote(Tool("make-devdata")) + " " + Quote(*s_dir / "dd") + " >/dev/null", status);
        s_made = status == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << "make-devdata did not write the development data"; }

    // The entry taken out of the data into a file of its own; empty when the data lacks it.
    static std::string Extract(const std::string& name)
    {
        const std::string file = *s_dir / ("pic" + std::to_string(s_next++) + ".tex");
        int status = 0;
        RunCommand(Quote(Tool("wdtool")) + " cat " + Quote(*s_dir / "dd/WDFiles") + " " + Quote(name) + " > " +
                       Quote(file) + " 2>/dev/null",
                   status);
        return status == 0 ? file : std::string();
    }
    static std::string Info(const std::string& file)
    {
        int status = 0;
        const std::string info = RunCommand(Quote(Tool("texconv")) + " info " + Quote(file), status);
        return status == 0 ? info : std::string();
    }

    static inline testsupport::TempDir* s_dir = nullptr;
    static inline bool s_made = false;
    static inline int s_next = 0;
};

} // namespace

TEST_F(DevDataPictures, EveryAskedForPictureIsThereAndReads)
{
    struct Case
    {
        const char* name;
        const char* counts;
        // Lines the description holds: an image's flags, size, levels and parameter words, or a repeat.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // One image per cursor shape, a 2 x 2 grid of 32 x 32 frames with alpha, the hot spot, loop kind and
        // period in its first parameter words: pointers at their tip, the move and attack marks at their middle.
        {"Interface\\CursorsMM.tex",
         "frames 51 side colours 1 levels 1 variants 1",
         {"image 0 flags 030F0022 format 00008888 64x64 mips 1 params 0 0 0 0 0",
          "image 4 flags 030F0022 format 00008888 64x64 mips 1 params 0 0 0 0 0",
          "image 10 flags 030F0022 format 00008888 64x64 mips 1 params 16 16 1 2 0",
          "image 14 flags 030F0022 format 00008888 64x64 mips 1 params 16 16 0 2 0",
          "image 50 flags 030F0022 format 00008888 64x64 mips 1 params 0 0 0 0 0"}},
        // One frame per tunnel number.
        {"Textures\\TunnelWall.tex",
         "frames 64 side colours 1 levels 1 variants 1",
         {"image 0 flags 03000006 format 00008888 32x32 mips 6", "image 7 flags 03000006", "image 8 repeats 0",
          "image 63 repeats 7"}},
        {"Textures\\TunnelFloor.tex",
         "frames 64 side colours 1 levels 1 variants 1",
         {"image 0 flags 03000006 format 00008888 32x32 mips 6", "image 63 repeats 7"}},
        {"Textures\\TunnelAllowed.tex",
         "frames 1 side colours 1 levels 1 variants 1",
         {"image 0 flags 03000026 format 00008888 32x32 mips 6"}},
        {"Textures\\TunnelForbidden.tex",
         "frames 1 side colours 1 levels 1 variants 1",
         {"image 0 flags 03000026 format 00008888 32x32 mips 6"}},
        // The minimap's tables: a legend of 1024 colours and 4 x 32 side colours, one image each.
        {"Interface\\Legend.tex", "frames 1 side colours 1 levels 1 variants 1", {"format 00008888 32x32 mips 1"}},
        {"Interface\\SideCols.tex", "frames 1 side colours 1 levels 1 variants 1", {"format 00008888 4x32 mips 1"}},
    };
    for (const Case& c : cases)
    {
        const std::string file = Extract(c.name);
        ASSERT_FALSE(file.empty()) << c.name << " is not in the data";
        const std::string info = Info(file);
        ASSERT_FALSE(info.empty()) << c.name << " does not read";
        EXPECT_EQ(info.substr(0, info.find('\n')), c.counts) << c.name;
        for (const std::string& line : c.lines)
            EXPECT_NE(info.find(line), std::string::npos) << c.name << " lacks \"" << line << "\":\n" << info;
    }
}

TEST_F(DevDataPictures, CursorFramesKeepOffTheirQuartersEdgesAndHaveTheirHotSpotOnTheShape)
{
    const std::string file = Extract("Interface\\CursorsMM.tex");
    ASSERT_FALSE(file.empty());
    const std::string folder = *s_dir / "cursors";
    std::filesystem::create_directory(folder);
    int status = 0;
    RunCommand(Quote(Tool("texconv")) + " unpack " + Quote(file) + " " + Quote(folder), status);
    ASSERT_EQ(status, 0);
    struct Case
    {
        int shape;
        // The texel of each quarter at the hot spot (1, 1 for a tip at the first drawn texel; 16, 16 the middle)
        // is opaque.
        int hotX;
        int hotY;
    };
    const Case cases[] = {{0, 1, 1}, {4, 1, 1}, {10, 16, 16}, {25, 1, 1}, {43, 16, 16}, {50, 1, 1}};
    for (const Case& c : cases)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/image%03d_level0.png", c.shape);
        int32_t w = 0;
        int32_t h = 0;
        std::vector<uint32_t> pixels;
        std::string error;
        ASSERT_TRUE(platform::PngRead(folder + name, w, h, pixels, error)) << error;
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 64);
        const auto alpha = [&](int x, int y) { return pixels[static_cast<size_t>(y * w + x)] >> 24; };
        for (int frame = 0; frame < 4; ++frame)
        {
            const int left = frame % 2 * 32;
            const int top = frame / 2 * 32;
            // The renderer draws each quarter one texel in from its edges: nothing may lie there.
            for (int i = 0; i < 32; ++i)
            {
                for (const auto& [x, y] : {std::pair{left + i, top}, std::pair{left + i, top + 31},
                                           std::pair{left, top + i}, std::pair{left + 31, top + i}})
                    ASSERT_EQ(alpha(x, y), 0u) << "shape " << c.shape << " frame " << frame << " at " << x << ", "
                                               << y;
            }
            EXPECT_EQ(alpha(left + c.hotX, top + c.hotY), 0xFFu) << "shape " << c.shape << " frame " << frame;
        }
    }
}
