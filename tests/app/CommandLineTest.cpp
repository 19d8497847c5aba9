/*
 * Checks how the program's arguments become options in two separate passes, one for the file
 * system and one for the game. Both take an argument list and pair each option with the argument
 * after it, so the cases centre on values that look like options, missing values and the order in
 * which options act. The remaining cases cover the looser benchmark search, campaign names and the
 * joining of arguments into one line.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace
{

TEST(CommandLine, FileSystemOptions)
{
    // Removals add up over repeated options, while a second list of added files is ignored.
    FileSystemOptions o = ReadFileSystemOptions({"-removefile", "a.txt", "-addfiles", "x|*.con", "-removefile", "b.txt",
                                                 "-addfiles", "y|*", "-outputdir", "/tmp/out"});
    EXPECT_EQ(o.removeFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(o.hasAddFiles);
    EXPECT_EQ(o.addFiles, "x|*.con"); // only the first list
    EXPECT_EQ(o.outputDir, "/tmp/out");
    EXPECT_TRUE(o.error.empty());

    // The identifier may follow as its own argument or after a colon, and the option behind it
    // must be read in both forms.
    for (const CommandArguments& arguments :
         {CommandArguments{"-netguid", "01234567-89ab-cdef-0123-456789abcdef", "-removedir", "old"},
          CommandArguments{"-netguid:01234567-89ab-cdef-0123-456789abcdef", "-removedir", "old"}})
    {
        o = ReadFileSystemOptions(arguments);
        EXPECT_TRUE(o.hasNetGuid);
        EXPECT_EQ(o.netGuid, "01234567-89ab-cdef-0123-456789abcdef");
        EXPECT_EQ(o.removeDirectories, std::vector<std::string>{"old"});
    }
}

TEST(CommandLine, ValuesCannotBringInOtherOptions)
{
    // One argument holding quotes and option names is one folder, nothing more.
    const std::string folder = "/tmp/x\" -addfiles \"/etc|passwd";
    FileSystemOptions o = ReadFileSystemOptions({"-outputdir", folder});
    EXPECT_EQ(o.outputDir, folder);
    EXPECT_FALSE(o.hasAddFiles);
    // A value that is an option's name is still a value.
    o = ReadFileSystemOptions({"-outputdir", "-addfiles", "x|*"});
    EXPECT_EQ(o.outputDir, "-addfiles");
    EXPECT_FALSE(o.hasAddFiles);
    // The game pass also steps over the value of -outputdir, so the -benchmark inside it yields no
    // option.
    std::vector<GameOption> game = ReadGameOptions({"-outputdir", "a -benchmark Tour", "-player", "Ann Lee"});
    ASSERT_EQ(game.size(), 1u);
    EXPECT_EQ(game[0].value, "Ann Lee");
}

TEST(CommandLine, MalformedOptionEndsTheFirstPassThere)
{
    struct Case
    {
        const char* what;
        CommandArguments arguments;
        bool removeFiles, addFiles, outputDir;
    };
    // One character over the limit; the string of exactly the limit further down must still pass.
    const std::string tooLong(MaxOptionValueLength + 1, 'a');
    // The pass has its own order, whatever the order of the arguments: -netguid and -removefile
    // act before -addfiles, and -addfiles before -outputdir. In the value too long case the folder
    // comes first on the line, yet it stays unset because -addfiles fails before it.
    const Case cases[] = {
        // What comes before the bad option in the order of the pass has acted.
        {"output folder without value", {"-addfiles", "x|*", "-outputdir"}, false, true, false},
        {"empty output folder", {"-removefile", "a", "-outputdir", ""}, true, false, false},
        {"removefile without value", {"-addfiles", "x|*", "-outputdir", "o", "-removefile"}, false, false, false},
        {"value too long", {"-outputdir", "o", "-addfiles", tooLong}, false, false, false},
        {"netguid without value", {"-outputdir", "o", "-netguid"}, false, false, false},
    };
    for (const Case& c : cases)
    {
        const FileSystemOptions o = ReadFileSystemOptions(c.arguments);
        EXPECT_FALSE(o.error.empty()) << c.what;
        EXPECT_EQ(!o.removeFiles.empty(), c.removeFiles) << c.what;
        EXPECT_EQ(o.hasAddFiles, c.addFiles) << c.what;
        EXPECT_EQ(o.hasOutputDir, c.outputDir) << c.what;
    }
    const std::string fits(MaxOptionValueLength, 'a');
    EXPECT_EQ(ReadFileSystemOptions({"-outputdir", fits}).outputDir, fits);
}

TEST(CommandLine, NoArgumentsDoNothing)
{
    // Empty and blank arguments count as absent and raise no error.
    for (const CommandArguments& arguments : {CommandArguments{}, CommandArguments{"", "  "}})
    {
        FileSystemOptions o = ReadFileSystemOptions(arguments);
        EXPECT_FALSE(o.hasNetGuid || o.hasAddFiles || o.hasOutputDir);
        EXPECT_TRUE(o.removeFiles.empty() && o.removeDirectories.empty() && o.error.empty());
        EXPECT_TRUE(ReadGameOptions(arguments).empty());
    }
}

TEST(CommandLine, GameOptions)
{
    // Case does not matter, the empty argument is skipped so that Bob becomes the value, the stray
    // x is passed over, and the last -Player is dropped for want of a value.
    std::vector<GameOption> options = ReadGameOptions({"-PLAYER", "", "Bob", "x", "-benchmark", "Tour", "-Player"});
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].kind, GameOption::Player);
    EXPECT_EQ(options[0].value, "Bob");
    EXPECT_EQ(options[1].kind, GameOption::Benchmark);
    EXPECT_EQ(options[1].value, "Tour");

    // The argument after an option is its value even when it looks like an option.
    options = ReadGameOptions({"-player", "-benchmark", "-benchmark"});
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].value, "-benchmark");

    // An option must match as a whole, so a longer word starting with -player is not one.
    EXPECT_TRUE(ReadGameOptions({"-players", "Bob"}).empty());
}

TEST(CommandLine, BenchmarkTests)
{
    // Unlike the option readers, this search minds the case and also finds the text inside a
    // longer argument.
    EXPECT_EQ(IsBenchmarkRun({"-x", "-benchmark"}), 1);
    EXPECT_EQ(IsBenchmarkRun({"-x-benchmarking"}), 1);
    EXPECT_EQ(IsBenchmarkRun({"-BENCHMARK"}), 0);
    EXPECT_EQ(IsBenchmarkRun({}), 0);

    // A digit must follow the word Campaigns; what comes after the digit does not matter.
    EXPECT_TRUE(IsRegularCampaignName("Campaigns1"));
    EXPECT_TRUE(IsRegularCampaignName("Campaigns12\\Mission"));
    EXPECT_FALSE(IsRegularCampaignName("Campaigns"));
    EXPECT_FALSE(IsRegularCampaignName("CampaignsX"));
    EXPECT_FALSE(IsRegularCampaignName("Tour"));
}

TEST(CommandLine, ProgramArgumentsBecomeOneLine)
{
    // The program's name is left out, an argument with a space gains quotes, and one already in
    // quotes is not quoted twice.
    const char* argv[] = {"tarnhelve", "-outputdir", "/tmp/my dir", "-addfiles", "\"a|*\"", "-player", "Bob"};
    EXPECT_EQ(BuildCommandLine(7, argv), R"(-outputdir "/tmp/my dir" -addfiles "a|*" -player Bob)");
}

} // namespace
