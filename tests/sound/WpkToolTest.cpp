// wpktool: a pack built from text, dumped and built again gives the same bytes; bad text is refused.
#include "sound/WavePackFormat.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The quotes keep a directory with spaces in one piece, and callers add their arguments after
// them. Without the variable the current directory is used, as a std::string must not be built
// from null.
std::string Tool()
{
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    return "'" + std::string(bin != nullptr ? bin : ".") + "/wpktool'";
}

TEST(WpkTool, PackDumpPackGivesTheSameBytes)
{
    testsupport::TempDir dir;
    const std::string text = dir.Path().string() + "/in.txt";
    const std::string first = dir.Path().string() + "/first.wpk";
    const std::string dumped = dir.Path().string() + "/dumped.txt";
    const std::string second = dir.Path().string() + "/second.wpk";
    // The text has a remark, a change of group and a wave name with a space in it, which works
    // because the name is the last field of its line.
    const std::string source = "# footsteps\nversion 1\n"
                               "100 0 0 120 0 0x1 0x1 7 units\\step1.wav\n"
                               "90 4 20 120 3 0x0 0x0 0 units\\step 2.wav\n"
                               "group 1\n"
                               "80 0 0 255 0 0x80 0x0 0 units\\limp.wav\n";
    testsupport::WriteFileBytes(text, std::vector<unsigned char>(source.begin(), source.end()));
    int status = -1;
    testsupport::RunCommand(Tool() + " pack '" + first + "' '" + text + "'", status);
    ASSERT_EQ(status, 0);
    const std::string printed = testsupport::RunCommand(Tool() + " dump '" + first + "'", status);
    ASSERT_EQ(status, 0);
    testsupport::WriteFileBytes(dumped, std::vector<unsigned char>(printed.begin(), printed.end()));
    testsupport::RunCommand(Tool() + " pack '" + second + "' '" + dumped + "'", status);
    ASSERT_EQ(status, 0);
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(first);
    // The packs are compared and not the texts, since the remark and the spacing need not survive
    // a dump.
    EXPECT_EQ(testsupport::ReadFileBytes(second), bytes);
    SWavePackFile pack;
    ASSERT_TRUE(ParseWavePack(bytes.data(), bytes.size(), pack));
    // Two records stand before the group line and one after it, so records 0 and 1 both belong to
    // the first group.
    EXPECT_EQ(pack.group0, 2u);
    EXPECT_EQ(pack.group1, 1u);
    EXPECT_EQ(pack.records[1].wave, "units\\step 2.wav");
    EXPECT_EQ(pack.records[0].user, 7u);

    // The fourth field is 999, where the valid text above goes no higher than 255. It stands on
    // the second line, which the message has to name.
    const std::string broken = "version 1\n100 0 0 999 0 0 0 0 x.wav\n";
    testsupport::WriteFileBytes(text, std::vector<unsigned char>(broken.begin(), broken.end()));
    // The error output is joined to the normal one, so the message is caught whichever of them it
    // goes to.
    const std::string said = testsupport::RunCommand(Tool() + " pack '" + first + "' '" + text + "' 2>&1", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("line 2"), std::string::npos) << said;
}

} // namespace
