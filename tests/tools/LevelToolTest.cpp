/*
 * Runs leveltool as a separate process and checks its exit status, its printed text and the files
 * it leaves on disk. The tests write files into a temporary directory and read them back through
 * the info command or as raw bytes. Files in old forms, cut files and the repacked dialog scene
 * are built by the tests themselves, through CMemoryStream or by shortening a written file. Later
 * commands read what earlier ones wrote, so a failed setup step ends its test with ASSERT_EQ.
 */
#include "core/CEntryHeader.h"
#include "core/CGuid.h"
#include "core/CMemoryStream.h"
#include "tests/support/LevelFileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

// Writes a tile set with three surfaces and reads it back through info, so the kind, environment
// and identity given on the command line must survive the trip.
TEST(LevelTool, WritesTileSetsThatInfoDescribes)
{
    testsupport::TempDir dir;
    int status = -1;
    const std::string file = dir / "hills.dat";
    RunCommand(Quote(Tool("leveltool")) + " terrain " + Quote(file) +
                   " Hills --surfaces 0,1,2 --kind 3 --env HillEnv --guid 01234567-89ab-4cde-8f01-23456789abcd",
               status);
    ASSERT_EQ(status, 0);
    const std::string info = RunCommand(Quote(Tool("leveltool")) + " info " + Quote(file), status);
    EXPECT_EQ(status, 0);
    // Three uniform patterns, four of each of the three pairs, three trash variants.
    EXPECT_EQ(info, "kind 3\nkeys 18\nenvironment HillEnv\nguid 01234567-89ab-4cde-8f01-23456789abcd\n");
    // Exit status 2 is checked exactly here, while the junk file further down only has to give
    // something other than 0. Among the sets, 1,1 repeats a surface and the last one gives a kind
    // but no --surfaces.
    for (const char* bad :
         {"--surfaces 0,8", "--surfaces 1,1", "--surfaces 1 --kind 300", "--surfaces 1 --guid x", "--kind 2"})
    {
        RunCommand(Quote(Tool("leveltool")) + " terrain " + Quote(dir / "bad.dat") + " Bad " + bad + " 2>&1", status);
        EXPECT_EQ(status, 2) << bad;
    }
    testsupport::WriteFileBytes(dir / "junk.dat", {1, 2, 3});
    RunCommand(Quote(Tool("leveltool")) + " info " + Quote(dir / "junk.dat") + " 2>&1", status);
    EXPECT_NE(status, 0);
}

TEST(LevelTool, WritesLevelsAndMissionsThatInfoDescribes)
{
    testsupport::TempDir dir;
    int status = -1;
    const std::string tool = Quote(Tool("leveltool"));
    const std::string level = dir / "Hills.lnd";
    const std::string mission = dir / "Hills.mis";
    const std::string levelArgs = " Hills 64 48 --relief hills:5 --border 8 --water 1900 --resources 20,20,4,4,7"
                                  " --tunnel 30,20,4,2,3 --guid 11111111-2222-4333-8444-555555555555";
    // Players 0 and 3 leave a gap, yet info must print players 2: it counts the players present,
    // not the highest number.
    const std::string missionArgs = " --player 0 10 10 --player 3 50 40 --point gate 2 5 6 0 64"
                                    " --guid 11111111-2222-4333-8444-666666666666";
    RunCommand(tool + " level " + Quote(level) + levelArgs, status);
    ASSERT_EQ(status, 0);
    // The level must be written before this step. No name or size is passed here, yet info must
    // print Hills and 64 x 48 for the mission, and the level's guid on its own line.
    RunCommand(tool + " mission " + Quote(mission) + " " + Quote(level) + missionArgs, status);
    ASSERT_EQ(status, 0);
    // The version is the top byte of the type word: 0x0600444C gives 6 here, and 0x0C00444D gives
    // 12 for the mission below.
    EXPECT_EQ(RunCommand(tool + " info " + Quote(level), status),
              "level\ntype 0x0600444C\nversion 6\nsize 64 x 48\nborder 8\nname Hills\n"
              "guid 11111111-2222-4333-8444-555555555555\n");
    const std::string info = RunCommand(tool + " info " + Quote(mission), status);
    EXPECT_EQ(status, 0);
    // Compares the text before the checksum line, whose value is not pinned. If that line were
    // absent, find would give npos and substr the whole text, so this check could still pass; the
    // EXPECT_NE below is what demands the line.
    EXPECT_EQ(info.substr(0, info.find("CW::RCRC")),
              "mission\ntype 0x0C00444D\nversion 12\nsize 64 x 48\nplayers 2\nname Hills\n"
              "guid 11111111-2222-4333-8444-666666666666\nlevel 11111111-2222-4333-8444-555555555555\n");
    EXPECT_NE(info.find("CW::RCRC  0x"), std::string::npos) << info;

    // The writers are deterministic: the same arguments give the same bytes.
    const std::vector<unsigned char> first = testsupport::ReadFileBytes(level);
    const std::vector<unsigned char> firstMission = testsupport::ReadFileBytes(mission);
    // Both commands write over the same paths, so the first bytes had to be read into memory
    // before this point.
    RunCommand(tool + " level " + Quote(level) + levelArgs, status);
    RunCommand(tool + " mission " + Quote(mission) + " " + Quote(level) + missionArgs, status);
    EXPECT_EQ(testsupport::ReadFileBytes(level), first);
    EXPECT_EQ(testsupport::ReadFileBytes(mission), firstMission);

    // The strings carry their own subcommand and leading space. A border of 32 on both sides takes
    // up all 64 cells, --resources has three numbers where the good call has five, and the last
    // two name an input file that does not exist.
    for (const char* bad :
         {" level x.lnd X 100 96", " level x.lnd X 64 64 --border 32", " level x.lnd X 64 64 --water -1",
          " level x.lnd X 64 64 --resources 1,2,3", " level x.lnd X 64 64 --tunnel 1,2,3,4,64",
          " level x.lnd X 64 64 --terrain Other", " mission x.mis missing.lnd", " info missing.mis"})
    {
        RunCommand(tool + bad + " 2>&1", status);
        EXPECT_NE(status, 0) << bad;
    }
    // Uses the good level, so the player position is what must be refused: with a width of 64 the
    // columns run from 0 to 63, and x 64 is one past the edge.
    RunCommand(tool + " mission " + Quote(dir / "far.mis") + " " + Quote(level) + " --player 0 64 1 2>&1", status);
    EXPECT_NE(status, 0);
}

TEST(LevelTool, DevelopmentDataLevelsAreTheSameOnEveryRun)
{
    testsupport::TempDir dir;
    int status = -1;
    RunCommand(Quote(Tool("make-devdata")) + " " + Quote(dir / "a"), status);
    ASSERT_EQ(status, 0);
    RunCommand(Quote(Tool("make-devdata")) + " " + Quote(dir / "b"), status);
    ASSERT_EQ(status, 0);
    const std::vector<unsigned char> levels = testsupport::ReadFileBytes(dir / "a/WDFiles/Levels.wd");
    // Two empty results would compare equal, so the data has to be there before the comparison
    // means anything.
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "b/WDFiles/Levels.wd"), levels);
    // The single quotes keep the shell from treating the backslash in the archive path as an
    // escape.
    const std::string info = RunCommand(
        Quote(Tool("leveltool")) + " info --data " + Quote(dir / "a/WDFiles") + " 'Levels\\Demo.lnd'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info, "level\ntype 0x0600444C\nversion 6\nsize 96 x 96\nborder 16\nname Demo\n"
                    "guid 5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a01\n");
}

// Old level and mission files with their version word at the start of the body instead of in their entry, in every
// form: with an entry header (plain, or header and body each a zlib stream), and without one (stored plain, as older
// tools did, or as one zlib stream).
TEST(LevelTool, InfoDescribesOldBodiesWithoutATypeWordInEveryForm)
{
    testsupport::TempDir dir;
    const std::string tool = Quote(Tool("leveltool"));
    // The identity expected from info: id where an entry header carries it, zero where there is no
    // header to hold one.
    const char* id = "0a0b0c0d-0e0f-4011-8213-141516171819";
    const char* zero = "00000000-0000-0000-0000-000000000000";
    struct Form
    {
        const char* name;
        bool header;
        bool compressed;
    };
    const Form forms[] = {{"plain", true, false}, {"packed", true, true}, {"bare", false, false},
                          {"barepacked", false, true}};
    for (const Form& form : forms)
    {
        // Writes the body through a memory stream in the form's mode and saves the result. The
        // inner block ends the stream before block and size are used, and the buffer is then freed
        // here with delete[].
        const auto Store = [&](const std::string& path, const std::function<void(CStream&)>& body)
        {
            uint8_t* block = nullptr;
            int32_t size = 0;
            {
                CMemoryStream stream(&block, &size, form.compressed ? CStream::WriteCompressed : CStream::ModeWrite);
                if (form.header)
                    WriteEntryHeader(stream, CGuid::FromText(id).ToBytes().data(), nullptr, 0, 1);
                body(stream);
                EXPECT_EQ(stream.Close(), 1);
            }
            testsupport::WriteFileBytes(path, std::vector<unsigned char>(block, block + size));
            delete[] block;
        };
        // A folder for each form lets all of them use the names Old.lnd and Old.mis; the mission
        // body refers to Old.lnd.
        const std::string folder = dir / form.name;
        std::filesystem::create_directories(folder);
        const std::string level = folder + "/Old.lnd";
        const std::string mission = folder + "/Old.mis";
        Store(level, [](CStream& s) { levelbytes::WriteOldLevelBody(s, 64, 48, 8, "Old land", "Teren1"); });
        Store(mission, [](CStream& s) { levelbytes::WriteOldMissionBody(s, "Old mission", "Old.lnd", 64, 48); });
        const std::string guid = form.header ? id : zero;
        int status = -1;
        // The header, where there is one, was given 0 as its type word, so the printed type has to
        // come from the body: version 3 in the top byte gives 0x0300444C.
        EXPECT_EQ(RunCommand(tool + " info " + Quote(level) + " 2>&1", status),
                  "level\ntype 0x0300444C\nversion 3\nsize 64 x 48\nborder 8\nname Old land\nguid " + guid + "\n")
            << form.name;
        EXPECT_EQ(status, 0) << form.name;
        // The level identity stays zero in every form, even where the mission's own guid is known
        // from its header.
        EXPECT_EQ(RunCommand(tool + " info " + Quote(mission) + " 2>&1", status),
                  "mission\ntype 0x0600444D\nversion 6\nsize 64 x 48\nplayers 2\nname Old mission\nguid " + guid +
                      "\nlevel " + zero + "\n")
            << form.name;
        EXPECT_EQ(status, 0) << form.name;
    }
}

// A level file cut anywhere, even by its last byte (inside the checksum), is refused by info.
TEST(LevelTool, InfoRefusesLevelFilesCutAnywhere)
{
    testsupport::TempDir dir;
    int status = -1;
    const std::string tool = Quote(Tool("leveltool"));
    const std::string level = dir / "Whole.lnd";
    RunCommand(tool + " level " + Quote(level) + " Whole 64 64 --relief hills:3", status);
    ASSERT_EQ(status, 0);
    const std::vector<unsigned char> whole = testsupport::ReadFileBytes(level);
    // The cuts take 1 to 8 bytes off the end, then half of the file. Writing size_t{} keeps the
    // list to one type, as whole.size() / 2 requires.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{6}, size_t{7}, size_t{8},
                       whole.size() / 2})
    {
        const std::string path = dir / "Cut.lnd";
        testsupport::WriteFileBytes(path, std::vector<unsigned char>(whole.begin(), whole.end() - static_cast<long>(cut)));
        const std::string output = RunCommand(tool + " info " + Quote(path) + " 2>&1", status);
        EXPECT_NE(status, 0) << cut << ": " << output;
        EXPECT_NE(output.find("Cut.lnd"), std::string::npos) << output;
    }
}

// The demo dialog scene of the development data, put in a file of its own behind a compressed entry header as the
// game writes them, is described by its head; a file of another kind is refused.
TEST(LevelTool, InfoDescribesAStoredDialogScene)
{
    testsupport::TempDir dir;
    int status = -1;
    RunCommand(Quote(Tool("make-devdata")) + " " + Quote(dir / "data"), status);
    ASSERT_EQ(status, 0);
    // The scene is binary data held in a std::string, so its size, and not a terminating zero,
    // gives the length written to the stream below.
    const std::string body = RunCommand(Quote(Tool("wdtool")) + " cat " + Quote(dir / "data/WDFiles") +
                                            " 'Players\\Default\\Skirmish\\Dialogs\\"
                                            "5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a7d.tds'",
                                        status);
    ASSERT_EQ(status, 0);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // Closed and out of scope before block and size are read; the test then frees the buffer
        // itself.
        CMemoryStream stream(&block, &size, CStream::WriteCompressed);
        const auto guid = CGuid::FromText("5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a7d").ToBytes();
        WriteEntryHeader(stream, guid.data(), "Demo talk", 0x01004357, 1);
        stream.write(body.data(), static_cast<int32_t>(body.size()));
        stream.Close();
    }
    testsupport::WriteFileBytes(dir / "talk.tds", std::vector<unsigned char>(block, block + size));
    delete[] block;
    const std::string tool = Quote(Tool("leveltool"));
    EXPECT_EQ(RunCommand(tool + " info " + Quote(dir / "talk.tds"), status),
              "title Demo talk\nrectangle 0 0 32 32\ntick 300\nguid 5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a7d\n");
    EXPECT_EQ(status, 0);
    testsupport::WriteFileBytes(dir / "junk.tds", {1, 2, 3, 4, 5, 6, 7, 8});
    RunCommand(tool + " info " + Quote(dir / "junk.tds") + " 2>&1", status);
    EXPECT_NE(status, 0);
}
