/*
 * Runs wdtool as a command and judges it by its exit status and what it prints. Each test has a
 * temporary folder of its own, where files and a manifest, or the development data, become
 * archives that ls and cat then read back. A step that later steps depend on is checked with
 * ASSERT, so a failed pack or data build ends the test there; the other checks let it go on and
 * report more.
 */
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

TEST(ArchiveTools, DevelopmentDataMountsThirteenArchivesWithTheirContent)
{
    testsupport::TempDir dir;
    const std::string dataPath = toolrunner::MakeDevelopmentData(dir / "dd");
    ASSERT_FALSE(dataPath.empty());
    int status = 0;
    const std::string listing = RunCommand(Quote(Tool("wdtool")) + " ls " + Quote(dataPath) + " 2>&1", status);
    EXPECT_EQ(status, 0);
    int archives = 0;
    std::istringstream rows(listing);
    // With a start of 0, rfind can match only at the beginning of the row, so a row that has the
    // prefix further in is not counted.
    for (std::string row; std::getline(rows, row);)
        archives += row.rfind("WDFiles\\", 0) == 0 ? 1 : 0;
    EXPECT_EQ(archives, 13);
    // The tab ends the name in a row, so here and below a longer name with the same beginning does
    // not match.
    EXPECT_NE(listing.find("WDFiles\\Wave22kH.wd\t"), std::string::npos);
    // The archives hold the demo content.
    EXPECT_NE(listing.find("Parameters\\Tarnhelve.par\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Interface\\Camera.dat\t"), std::string::npos) << listing;
    for (const char* mesh : {"XXDEFAULT", "Demo\\Hall", "Demo\\Tank", "Demo\\Soldier", "Demo\\Tree", "Dev\\Unit",
                             "Dev\\Building", "Dev\\Tree", "Dev\\Stone"})
        EXPECT_NE(listing.find(std::string("Meshes\\") + mesh + ".msh\t"), std::string::npos) << mesh;
    EXPECT_NE(listing.find("Textures\\DemoStone.tex\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Textures\\Default.tex\t"), std::string::npos) << listing;
}

TEST(ArchiveTools, PackThenCatGivesEveryEntryBack)
{
    testsupport::TempDir dir;
    std::vector<unsigned char> binary;
    // The largest product, 69999 * 7919 = 554322081, fits an int. The cast keeps the low byte: the
    // first three are 0, 221 and 187, so zero bytes must survive the round trip too.
    for (int i = 0; i < 70000; ++i)
        binary.push_back(static_cast<unsigned char>((i * 7919) >> 3));
    testsupport::WriteFileBytes(dir / "binary.bin", binary);
    testsupport::WriteFileBytes(dir / "text.txt", {'l', 'i', 'n', 'e', '\r', '\n', 'x'});
    // The temporary stream closes at the end of the statement, so the manifest is complete on disk
    // before the tool reads it. The same source goes in once plain and once compressed.
    std::ofstream(dir / "manifest.txt") << "# test archive\n"
                                           "time 2022-03-04\n"
                                           "guid 01234567-89ab-cdef-0123-456789abcdef\n"
                                           "entry Data\\plain.bin\n  file binary.bin\n"
                                           "entry Data\\packed.bin\n  file binary.bin\n  compress\n"
                                           "entry Data\\text.txt\n  file text.txt\n  compress\n  copy-compressed\n"
                                           "  text\n  display Text\n  type 1234\n"
                                           "  guid 00000000-0000-0000-0000-000000000001\n"
                                           "entry Data\\alias.bin\n  alias Data\\packed.bin\n";
    int status = 0;
    RunCommand(Quote(Tool("wdtool")) + " pack " + Quote(dir / "a.wd") + " " + Quote(dir / "manifest.txt"), status);
    ASSERT_EQ(status, 0);

    struct Case
    {
        const char* name;
        std::string expected;
    };
    // The second name differs in case from the manifest's and must still be found; the alias has
    // no file line and must give the bytes of packed.bin.
    const Case cases[] = {
        {"Data\\plain.bin", std::string(binary.begin(), binary.end())},
        {"data\\PACKED.bin", std::string(binary.begin(), binary.end())},
        {"Data\\alias.bin", std::string(binary.begin(), binary.end())},
        {"Data\\text.txt", "line\r\nx"},
    };
    for (const Case& c : cases)
    {
        // Standard error is not merged in here, since a message in the output would spoil the byte
        // comparison.
        const std::string bytes =
            RunCommand(Quote(Tool("wdtool")) + " cat " + Quote(dir / "a.wd") + " " + Quote(c.name), status);
        EXPECT_EQ(status, 0) << c.name;
        // Compared as a bool, so a failure prints the size rather than 70000 raw bytes.
        EXPECT_TRUE(bytes == c.expected) << c.name << ": " << bytes.size() << " bytes";
    }
    const std::string listing = RunCommand(Quote(Tool("wdtool")) + " ls " + Quote(dir / "a.wd"), status);
    EXPECT_NE(listing.find("Data\\text.txt\t"), std::string::npos);
    EXPECT_NE(listing.find("00000000-0000-0000-0000-000000000001"), std::string::npos);

    RunCommand(Quote(Tool("wdtool")) + " cat " + Quote(dir / "a.wd") + " Data\\missing 2>/dev/null", status);
    EXPECT_NE(status, 0);
}

TEST(ArchiveTools, RefusedArchiveFailsTheListingWithItsReasonAndNoTraceFile)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    // An archive header whose directory length lies beyond the file.
    testsupport::WriteFileBytes(dir / "bad.wd", {0xFF, 0xA1, 0xD0, 0x10, 0x57, 0x44, 0x00, 0x02, 1,    2, 3,
                                                 4,    5,    6,    7,    8,    9,    10,   0xFF, 0xFF, 0, 0});
    int status = 0;
    // The reasons checked below come on standard error, so it is merged into the captured output.
    const std::string output = RunCommand(Quote(Tool("wdtool")) + " ls " + Quote(dir / "bad.wd") + " 2>&1", status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("is taken out: the directory length lies beyond the file"), std::string::npos) << output;
    EXPECT_NE(output.find("bad.wd is refused"), std::string::npos) << output;
    // The tool said it on standard error and left the game's trace log alone.
    EXPECT_FALSE(std::filesystem::exists(dir / "output/testhost-Trace.txt"));
}

TEST(ArchiveTools, ListingEscapesControlCharactersInNames)
{
    testsupport::TempDir dir;
    std::ofstream(dir / "content.txt") << "x";
    std::ofstream(dir / "m.txt") << "entry a\tb.txt\nfile content.txt\n";
    int status = 0;
    const std::string packed = RunCommand(
        Quote(Tool("wdtool")) + " pack " + Quote(dir / "a.wd") + " " + Quote(dir / "m.txt") + " 2>&1", status);
    ASSERT_EQ(status, 0) << packed;
    const std::string listing = RunCommand(Quote(Tool("wdtool")) + " ls " + Quote(dir / "a.wd"), status);
    EXPECT_EQ(status, 0);
    // The doubled backslash makes this the visible text \x09, not a tab. The entry was packed with
    // a real tab in its name, which printed raw would look like the end of the name.
    EXPECT_NE(listing.find("a\\x09b"), std::string::npos) << listing;
}
