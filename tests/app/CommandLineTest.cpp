#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace
{

TEST(CommandLine, FileSystemOptions)
{
    FileSystemOptions o = ReadFileSystemOptions(
        R"(-removefile "a.txt" -addfiles "x|*.con" -removefile "b.txt" -addfiles "y|*" -outputdir "/tmp/out")");
    EXPECT_EQ(o.removeFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(o.hasAddFiles);
    EXPECT_EQ(o.addFiles, "x|*.con"); // only the first list
    EXPECT_EQ(o.outputDir, "/tmp/out");
    EXPECT_TRUE(o.error.empty());

    o = ReadFileSystemOptions(R"(-netguid 01234567-89ab-cdef-0123-456789abcdef -removedir "old")");
    EXPECT_TRUE(o.hasNetGuid);
    EXPECT_EQ(o.netGuid, "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(o.removeDirectories, std::vector<std::string>{"old"});
}

TEST(CommandLine, MalformedOptionEndsTheFirstPassThere)
{
    // Without quotes the output folder is ignored; what came before it has been read.
    FileSystemOptions o = ReadFileSystemOptions(R"(-addfiles "x|*" -outputdir /tmp/out)");
    EXPECT_TRUE(o.hasAddFiles);
    EXPECT_FALSE(o.hasOutputDir);
    EXPECT_FALSE(o.error.empty());

    // A bad -removefile stops the pass before -removedir, -addfiles and -outputdir.
    o = ReadFileSystemOptions(R"(-removefile a.txt -removedir "d" -addfiles "x|*" -outputdir "o")");
    EXPECT_TRUE(o.removeFiles.empty());
    EXPECT_TRUE(o.removeDirectories.empty());
    EXPECT_FALSE(o.hasAddFiles);
    EXPECT_FALSE(o.hasOutputDir);

    o = ReadFileSystemOptions(R"(-outputdir "unterminated)");
    EXPECT_FALSE(o.hasOutputDir);
    EXPECT_FALSE(o.error.empty());

    // "-netguid" as the last word ends the pass at once.
    o = ReadFileSystemOptions(R"(-outputdir "o" -netguid)");
    EXPECT_FALSE(o.hasOutputDir);
}

TEST(CommandLine, LongQuotedValueIsRefused)
{
    const std::string fits(MaxOptionValueLength, 'a');
    FileSystemOptions o = ReadFileSystemOptions(("-outputdir \"" + fits + "\"").c_str());
    EXPECT_EQ(o.outputDir, fits);

    const std::string tooLong(MaxOptionValueLength + 1, 'a');
    o = ReadFileSystemOptions(("-addfiles \"" + tooLong + "\" -outputdir \"o\"").c_str());
    EXPECT_FALSE(o.hasAddFiles);
    EXPECT_FALSE(o.hasOutputDir);
    EXPECT_FALSE(o.error.empty());
}

TEST(CommandLine, BlankOrMissingLineDoesNothing)
{
    for (const char* line : {static_cast<const char*>(nullptr), "", "    "})
    {
        FileSystemOptions o = ReadFileSystemOptions(line);
        EXPECT_FALSE(o.hasNetGuid || o.hasAddFiles || o.hasOutputDir);
        EXPECT_TRUE(o.removeFiles.empty() && o.removeDirectories.empty() && o.error.empty());
        EXPECT_TRUE(ReadGameOptions(line).empty());
    }
}

TEST(CommandLine, GameOptions)
{
    std::vector<GameOption> options = ReadGameOptions("  -PLAYER  Bob x -benchmark Tour -Player");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].kind, GameOption::Player);
    EXPECT_EQ(options[0].value, "Bob");
    EXPECT_EQ(options[1].kind, GameOption::Benchmark);
    EXPECT_EQ(options[1].value, "Tour");

    // The word after an option is its value even when it looks like an option.
    options = ReadGameOptions("-player -benchmark -benchmark");
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].value, "-benchmark");

    EXPECT_TRUE(ReadGameOptions("-players Bob").empty());
}

TEST(CommandLine, BenchmarkTests)
{
    EXPECT_EQ(IsBenchmarkRun("-x -benchmark"), 1);
    EXPECT_EQ(IsBenchmarkRun("-x-benchmarking"), 1);
    EXPECT_EQ(IsBenchmarkRun("-BENCHMARK"), 0);
    EXPECT_EQ(IsBenchmarkRun(nullptr), 0);

    EXPECT_TRUE(IsRegularCampaignName("Campaigns1"));
    EXPECT_TRUE(IsRegularCampaignName("Campaigns12\\Mission"));
    EXPECT_FALSE(IsRegularCampaignName("Campaigns"));
    EXPECT_FALSE(IsRegularCampaignName("CampaignsX"));
    EXPECT_FALSE(IsRegularCampaignName("Tour"));
}

TEST(CommandLine, ProgramArgumentsBecomeOneLine)
{
    const char* argv[] = {"tarnhelve", "-outputdir", "/tmp/my dir", "-addfiles", "\"a|*\"", "-player", "Bob"};
    EXPECT_EQ(BuildCommandLine(7, argv), R"(-outputdir "/tmp/my dir" -addfiles "a|*" -player Bob)");
    FileSystemOptions o = ReadFileSystemOptions(BuildCommandLine(7, argv).c_str());
    EXPECT_EQ(o.outputDir, "/tmp/my dir");
    EXPECT_EQ(o.addFiles, "a|*");
}

} // namespace
