// The game program on SDL's offscreen driver plays tests/e2e/portrait.input: in the four-side skirmish with nothing
// selected the command panel shows no portrait; with one of side 0's soldiers selected the portrait shows the
// soldier's model over its own background.
#include "platform/Environment.h"
#include "platform/PngFile.h"
#include "tests/e2e/GameRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

using e2e::Display;
using e2e::GameRun;
using e2e::Quote;

// The portrait's inner rectangle in the skirmish's command panel at 640 x 480 (left, top inclusive; right, bottom
// exclusive): the turning model is drawn in its middle.
constexpr int32_t PortraitLeft = 136;
constexpr int32_t PortraitTop = 452;
constexpr int32_t PortraitRight = 160;
constexpr int32_t PortraitBottom = 468;

// Pixels of the portrait's rectangle that stand apart from its most common colour (its background) by more than a
// little in the sum of their channels.
int32_t PixelsApartFromBackground(const std::vector<uint32_t>& pixels, int32_t width)
{
    std::map<uint32_t, int32_t> counts;
    for (int32_t y = PortraitTop; y < PortraitBottom; ++y)
    {
        for (int32_t x = PortraitLeft; x < PortraitRight; ++x)
            ++counts[pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFFu];
    }
    uint32_t background = 0;
    int32_t most = 0;
    for (const auto& [colour, count] : counts)
    {
        if (count > most)
        {
            most = count;
            background = colour;
        }
    }
    int32_t apart = 0;
    for (int32_t y = PortraitTop; y < PortraitBottom; ++y)
    {
        for (int32_t x = PortraitLeft; x < PortraitRight; ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
            int32_t distance = 0;
            for (int32_t shift = 0; shift < 24; shift += 8)
                distance += std::abs(static_cast<int32_t>(p >> shift & 0xFF) -
                                     static_cast<int32_t>(background >> shift & 0xFF));
            apart += distance > 24 ? 1 : 0;
        }
    }
    return apart;
}

class Portrait : public e2e::GameFolder
{
protected:
    std::vector<uint32_t> Shot(const GameRun& run, const char* name)
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
        std::string error;
        EXPECT_TRUE(platform::PngRead(run.output + "/" + name, width, height, pixels, error)) << name << ": " << error;
        EXPECT_EQ(width, 640) << name;
        EXPECT_EQ(height, 480) << name;
        if (width != 640 || height != 480)
            return {};
        return pixels;
    }
};

TEST_F(Portrait, ASelectedSoldierShowsItsModelInTheCommandPanel)
{
    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
    const GameRun run = RunGame(Display{Display::Offscreen, ""},
                                "-player Player -inputscript " + Quote(source + "/tests/e2e/portrait.input"));
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.trace;
    EXPECT_EQ(run.trace.find("input script stopped"), std::string::npos) << run.trace;
    const std::vector<uint32_t> nothing = Shot(run, "nothing-selected.png");
    const std::vector<uint32_t> one = Shot(run, "one-selected.png");
    ASSERT_FALSE(nothing.empty());
    ASSERT_FALSE(one.empty());
    // Without a selection the panel is plain where the portrait would be; the soldier's model stands out of the
    // portrait's background (about 20 pixels of a soldier at the portrait's default distance).
    EXPECT_EQ(PixelsApartFromBackground(nothing, 640), 0);
    EXPECT_GE(PixelsApartFromBackground(one, 640), 8);
}

} // namespace
