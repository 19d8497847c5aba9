// stylec: readable style sources to style files and back, and the demo styles make-devdata ships.
#include "platform/Environment.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"
#include "tools/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

namespace
{

// Without the variable the sources are looked for from the current directory, so the tests must
// then run from the top of the source tree.
std::string SourceDir()
{
    return platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
}

// Returns the exit status; the text is handed over whether the run succeeded or not. The
// redirection is added after the arguments, so when these end in "> file", error messages go into
// that file too and the captured text stays empty.
int Stylec(const std::string& arguments, std::string* output = nullptr)
{
    int status = 0;
    const std::string text = RunCommand(Quote(Tool("stylec")) + " " + arguments + " 2>&1", status);
    if (output != nullptr)
        *output = text;
    return status;
}

// The result of the read is not reported, so a caller that needs content has to check the vector
// itself.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Uses quoted names, negative indices, a state number that skips from 0 to 4, and raw words, so
// that the round trip covers more than plain values. Set 254 is close to the top of what version 1
// takes: the refusal test below shows that 300 does not fit.
const char kVersionOneSource[] = R"(# a small version-1 style
design 800 600
units 1.5 1.25
texture Frame
sound Click
font "Courier New" 8 700 1 -1 2 0xFF00FF00 0x80000000
set 0 0x303 1.0
  state 0
    block 0 0
    record 0 0xFFFFFFFF
    record 3 2 0 50 100
    piece 0 0 1 8 8 24 24
    piece 3 0 0 0 8 8 24
  state 4
    piece 0 -1 0 0 0 0 0
set 254 0x0 1.0
  state 0
    block -1 -1
    words 0x00050009 1
)";

} // namespace

// The two binaries are compared, not the texts, because a dump may be laid out differently from
// the source and still mean the same.
TEST(StyleCompiler, BuildDumpBuildGivesTheSameBytes)
{
    testsupport::TempDir dir;
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before stylec opens it.
        std::ofstream(dir / "one.style") << kVersionOneSource;
    }
    struct Case
    {
        std::string source;
        const char* version;
    };
    // The order matters: the third case writes first2.dat, which the checks after the loop read as
    // version 1. The same source is also built as version 2, so both formats see the same
    // statements.
    const Case cases[] = {{SourceDir() + "/tools/data/interface/DemoMenu.style", "2"},
                          {SourceDir() + "/tools/data/interface/DemoGame.style", "2"},
                          {dir / "one.style", "1"},
                          {dir / "one.style", "2"}};
    int32_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source + " version " + c.version);
        const std::string first = dir / ("first" + std::to_string(index) + ".dat");
        const std::string text = dir / ("dump" + std::to_string(index) + ".style");
        // The index moves on only here, after the other two names have used it, so the three files
        // of a case share one number.
        const std::string second = dir / ("second" + std::to_string(index++) + ".dat");
        std::string output;
        ASSERT_EQ(Stylec("build " + Quote(c.source) + " " + Quote(first) + " --version " + c.version, &output), 0)
            << output;
        ASSERT_EQ(Stylec("dump " + Quote(first) + " --version " + std::string(c.version) + " > " + Quote(text)), 0);
        ASSERT_EQ(Stylec("build " + Quote(text) + " " + Quote(second) + " --version " + c.version, &output), 0)
            << output;
        const std::vector<uint8_t> a = Bytes(first);
        // Two empty vectors would compare equal, so an empty first build has to be ruled out
        // before the comparison means anything.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, Bytes(second));
    }
    // Version 1 has no global flags: the file starts with the sizes, factors and the texture names.
    const std::vector<uint8_t> one = Bytes(dir / "first2.dat");
    // Guards the fixed offsets below, which read up to byte 17.
    ASSERT_GT(one.size(), 20u);
    // The sizes are 16-bit little-endian: 800 is 0x0320, stored as 20 03, and 600 is 0x0258,
    // stored as 58 02. The two factors fill bytes 4 to 11, so the length of the first texture name
    // is at byte 12 and its letters follow from 13.
    EXPECT_EQ((std::vector<uint8_t>(one.begin(), one.begin() + 4)), (std::vector<uint8_t>{0x20, 0x03, 0x58, 0x02}));
    EXPECT_EQ(one[12], 5);
    EXPECT_EQ(std::string(one.begin() + 13, one.begin() + 18), "Frame");
}

// A refusal needs both a non-zero exit and the expected message, so a tool that fails for some
// other reason does not pass.
TEST(StyleCompiler, BadSourcesAndArgumentsAreRefusedWithTheirLine)
{
    testsupport::TempDir dir;
    struct Case
    {
        const char* source;
        const char* arguments;
        const char* message;
    };
    // The first five fail on their text and must name the line, counted from 1. The last two hold
    // a well-formed set line and fail through the arguments: 300 is too large for version 1, and
    // version 3 gets the usage text.
    const Case cases[] = {
        {"design 640\n", "", "line 1: bad statement: design"},
        {"texture A\nstate 0\n", "", "line 2: state outside a set"},
        {"set 1 0 1.0\n  state 0\n    record 0 1\n", "", "line 3: record or words before the state's block"},
        {"set 1 0 1.0\n  state 0\n    piece 9 0 0 0 0 1 1\n", "", "line 3: bad statement: piece"},
        {"font \"Open 8 400 0 0 0 0 0\n", "", "line 1: unclosed quote"},
        {"set 300 0 1.0\n", "--version 1", "does not fit"},
        {"set 1 0 1.0\n", "--version 3", "usage"},
    };
    int32_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const std::string source = dir / ("bad" + std::to_string(index++) + ".style");
        {
            std::ofstream(source) << c.source;
        }
        std::string output;
        EXPECT_NE(Stylec("build " + Quote(source) + " " + Quote(dir / "out.dat") + " " + c.arguments, &output), 0);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    EXPECT_NE(Stylec("dump " + Quote(dir / "missing.dat") + " --version 2"), 0);
}

// Each style is built here from its source and also taken out of the made archive; equal bytes
// show that the archive holds the current source in stylec's own form.
TEST(StyleCompiler, TheDevelopmentDataCarriesTheDemoStylesAsStylecBuildsThem)
{
    testsupport::TempDir dir;
    int status = 0;
    RunCommand(Quote(Tool("make-devdata")) + " " + Quote(dir / "dd") + " >/dev/null", status);
    ASSERT_EQ(status, 0);
    for (const char* name : {"DemoMenu", "DemoGame"})
    {
        SCOPED_TRACE(name);
        const std::string built = dir / (std::string(name) + ".dat");
        const std::string shipped = dir / (std::string(name) + ".shipped");
        ASSERT_EQ(
            Stylec("build " + Quote(SourceDir() + "/tools/data/interface/" + name + ".style") + " " + Quote(built)), 0);
        // The output goes straight to a file because these are binary bytes to be compared one by
        // one.
        RunCommand(Quote(Tool("wdtool")) + " cat " + Quote(dir / "dd/WDFiles") + " " +
                       Quote(std::string("Interface\\") + name + ".dat") + " > " + Quote(shipped),
                   status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Bytes(built), Bytes(shipped));
    }
    // Names are searched for as substrings, so further files in the archive do not disturb the
    // test.
    std::string listing = RunCommand(Quote(Tool("wdtool")) + " ls " + Quote(dir / "dd/WDFiles"), status);
    for (const char* texture : {"Interface\\Frame.tex", "Interface\\Button.tex", "Interface\\Plain.tex",
                                "Fonts\\DejaVuSans.ttf", "Fonts\\DejaVu-LICENSE.txt"})
        EXPECT_NE(listing.find(texture), std::string::npos) << texture << " missing from:\n" << listing;
}
