// twvtool from the command line: a small animation made, encoded, described, turned into its standard form and
// decoded, and the refusals of bad arguments.
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"
#include "tools/support/FileBytes.h"
#include "tools/twvenc/AvCodec.h"
#include "tools/twvenc/TwvDecode.h"
#include "tools/twvenc/Yuv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The directory comes from the environment, or is the current one if the variable is unset. The
// single quotes keep a path with spaces together as one word for the shell.
std::string Tool()
{
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    return "'" + std::string(bin != nullptr ? bin : ".") + "/twvtool'";
}

// Each command works on the file an earlier one wrote, so the order matters and a failed step ends
// the test at once.
TEST(TwvToolTest, MakesDescribesConvertsAndDecodesAVideo)
{
    testsupport::TempDir dir;
    const std::string y4m = (dir.Path() / "clip.y4m").string();
    const std::string file = (dir.Path() / "clip.twv").string();
    const std::string m1v = (dir.Path() / "clip.m1v").string();
    const std::string decoded = (dir.Path() / "decoded.y4m").string();
    // Starts as a failure, so a status that was never set cannot pass for success.
    int status = -1;
    testsupport::RunCommand(Tool() + " synth '" + y4m + "' width=96 height=64 pictures=5 seed=2", status);
    ASSERT_EQ(status, 0);
    testsupport::RunCommand(Tool() + " encode '" + y4m + "' '" + file + "' quantiser=6 gop=3", status);
    ASSERT_EQ(status, 0);
    const std::string dump = testsupport::RunCommand(Tool() + " dump '" + file + "'", status);
    ASSERT_EQ(status, 0);
    // The numbers follow from the arguments above: 64 rows make 64 / 16 = 4 slices, and gop=3 puts
    // intra pictures at 0 and 3 of the five.
    EXPECT_NE(dump.find("96 x 64, 25.000 pictures per second, 5 pictures"), std::string::npos) << dump;
    EXPECT_NE(dump.find("picture 3 at"), std::string::npos) << dump;
    EXPECT_NE(dump.find(": I, 4 slices"), std::string::npos) << dump;
    EXPECT_NE(dump.find("slice 04 quantiser 6"), std::string::npos) << dump;
    testsupport::RunCommand(Tool() + " m1v '" + file + "' '" + m1v + "'", status);
    ASSERT_EQ(status, 0);
    testsupport::RunCommand(Tool() + " decode '" + file + "' '" + decoded + "'", status);
    ASSERT_EQ(status, 0);

    // The same file has now gone two ways: through our decoder to "decoded.y4m", and in its
    // standard form to libavcodec below.
    twv::SYuvVideo ours;
    std::string problem;
    ASSERT_TRUE(twv::ReadY4m(decoded, ours, problem)) << problem;
    std::vector<uint8_t> standard;
    ASSERT_TRUE(ReadWholeFile(m1v, standard));
    std::vector<twv::SYuvPicture> reference;
    ASSERT_TRUE(twv::DecodeMpeg1(standard, reference, problem)) << problem;
    ASSERT_EQ(ours.pictures.size(), 5u);
    ASSERT_EQ(reference.size(), 5u);
    // The two inverse transforms round differently, so equality is not asked for. For 8-bit
    // samples 50 dB allows a mean square error of 255 * 255 / 100000, about 0.65.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_GE(twv::Psnr(ours.pictures[i].y, reference[i].y), 50.0) << i;
}

TEST(TwvToolTest, RefusesBadArguments)
{
    testsupport::TempDir dir;
    const std::string y4m = (dir.Path() / "clip.y4m").string();
    // In turn: a width of 8, an unknown option, two inputs that do not exist, and an unknown
    // command. Each entry must hold one "%s", since the replacement below needs to find it.
    const char* const commands[] = {
        " synth '%s' width=8",
        " synth '%s' colour=3",
        " encode '%s.missing' out.twv",
        " dump '%s.missing'",
        " frobnicate '%s'",
    };
    for (const char* command : commands)
    {
        std::string line = command;
        line.replace(line.find("%s"), 2, y4m);
        // Starts as success, the wrong answer here, so a status left unset fails the check.
        int status = 0;
        testsupport::RunCommand(Tool() + line + " 2>/dev/null", status);
        EXPECT_NE(status, 0) << line;
    }
    // A file that is not a video is described as refused, not decoded.
    ASSERT_TRUE(WriteWholeFile(y4m, std::vector<uint8_t>{'n', 'o'}));
    // Two bytes are too few to hold a header, so the conversion has to fail on its input.
    int status = 0;
    testsupport::RunCommand(Tool() + " m1v '" + y4m + "' '" + y4m + ".m1v' 2>/dev/null", status);
    EXPECT_NE(status, 0);
}

} // namespace
