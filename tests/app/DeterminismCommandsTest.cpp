#include "app/DeterminismCommands.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// What the save command answered, line by line.
std::vector<int32_t> s_saveAnswers;

int32_t RecordSave(const char* text)
{
    s_saveAnswers.push_back(SaveAtCommand(text));
    return 1;
}

// A console with the commands and a script "lines.con" of one line.
class DeterminismCommands : public ::testing::Test
{
protected:
    DeterminismCommands()
    {
        CConsole::SetInstance(&console);
        RegisterDeterminismConsoleEntries();
        console.AddEntry(CConsoleVar().InitCommandRetIntStr("Test.Save", RecordSave));
        console.SetFileOpener(
            [this](const char*) -> std::unique_ptr<CStream>
            {
                script = "Game.AtTick +2 Test.Save 500 fromscript\n";
                size = static_cast<int32_t>(script.size());
                // The stream of the script read before is closed by now.
                delete[] buffer;
                buffer = new uint8_t[script.size()];
                std::copy(script.begin(), script.end(), buffer);
                return std::make_unique<CMemoryStream>(&buffer, &size, CStream::ModeRead);
            });
        CGame::SetGameTick(100);
        ResetDeterminismCommands();
        s_saveAnswers.clear();
        unsetenv("TARNHELVE_TEST_RUN");
    }
    ~DeterminismCommands() override
    {
        ResetDeterminismCommands();
        CGame::SetGameTick(0);
        CConsole::SetInstance(nullptr);
        unsetenv("TARNHELVE_TEST_RUN");
        delete[] buffer;
    }

    CConsole console;
    std::string script;
    uint8_t* buffer = nullptr;
    int32_t size = 0;
};

} // namespace

TEST_F(DeterminismCommands, SavesAreNamedOnlyByPlainNames)
{
    EXPECT_NE(DeterminismSaveName("half-1_B").find("half-1_B.sav"), std::string::npos);
    for (const char* bad : {"", "../x", "a b", "a\\b", "x.sav", "/abs"})
        EXPECT_EQ(DeterminismSaveName(bad), "") << bad;
    EXPECT_EQ(DeterminismSaveName(std::string(65, 'a').c_str()), "");
    EXPECT_EQ(SaveAtCommand("+5 ../up"), 0);
    EXPECT_EQ(SaveAtCommand("x5 name"), 0);
    EXPECT_EQ(AtTickCommand("12"), 0);
}

TEST_F(DeterminismCommands, ScriptLinesSaveOnlyInTestRuns)
{
    // Typed, a save may be asked for.
    console.ExecuteLine("Test.Save 500 typed", 1, 0);
    // From a script, through the schedule and through a line due at a game tick, only in a test run.
    console.ExecuteLine("+1:Test.Save 500 scheduled", 0, 0);
    console.RunScheduled(-1);
    console.RunScheduled(-1);
    console.ExecuteLine("@lines.con", 0, 0);
    CGame::SetGameTick(102);
    RunAfterGameTick();
    EXPECT_EQ(s_saveAnswers, (std::vector<int32_t>{1, 0, 0}));

    setenv("TARNHELVE_TEST_RUN", "1", 1);
    s_saveAnswers.clear();
    console.ExecuteLine("+1:Test.Save 500 scheduled", 0, 0);
    console.RunScheduled(-1);
    console.RunScheduled(-1);
    console.ExecuteLine("@lines.con", 0, 0);
    CGame::SetGameTick(104);
    RunAfterGameTick();
    EXPECT_EQ(s_saveAnswers, (std::vector<int32_t>{1, 1}));
}

TEST_F(DeterminismCommands, DueLinesRunOnceAfterTheirTickAndLateOnesAreDropped)
{
    s_saveAnswers.clear();
    ASSERT_EQ(AtTickCommand("+3 Test.Save 900 a"), 1);
    ASSERT_EQ(AtTickCommand("101 Test.Save 900 b"), 1);
    ASSERT_EQ(AtTickCommand("99 Test.Save 900 late"), 1);
    CGame::SetGameTick(101);
    RunAfterGameTick();
    RunAfterGameTick();
    EXPECT_EQ(s_saveAnswers.size(), 1u);
    CGame::SetGameTick(103);
    RunAfterGameTick();
    EXPECT_EQ(s_saveAnswers.size(), 2u);
}

// A load with no game running finds a role-playing game's save in that game's folder; where both kinds of game left
// a save of the name, the one in the profile's folder of the moment wins.
TEST_F(DeterminismCommands, ALoadFindsTheSaveWhereTheGameThatWroteItPutIt)
{
    testsupport::TempDir dir;
    const int32_t rpgBefore = g_bRPGGame;
    g_bRPGGame = 0;
    const std::string rpgSave = "Players\\Default\\RPG\\quest.sav";
    const std::string skirmishSave = "Players\\Default\\Skirmish\\quest.sav";
    // Saves written by an earlier run, through a file system of its own.
    const auto writeSave = [&dir](const std::string& name)
    {
        CSWDFileSystem writer;
        writer.SetOutputFolder(dir.Path().string().c_str());
        CSWDFileSystem::SetInstance(&writer);
        CSWDFile out(name.c_str(), CStream::ModeWrite);
        const char bytes[] = "save";
        const bool written = out.IsOpen() && out.write(bytes, 4).IsGood() && out.Close() != 0;
        CSWDFileSystem::SetInstance(nullptr);
        return written;
    };
    ASSERT_TRUE(writeSave(rpgSave));
    CSWDFileSystem files;
    files.SetOutputFolder(dir.Path().string().c_str());
    CSWDFileSystem::SetInstance(&files);

    EXPECT_EQ(FindDeterminismSave("quest"), rpgSave);
    EXPECT_EQ(FindDeterminismSave("other"), DeterminismSaveName("other"));
    EXPECT_EQ(FindDeterminismSave("../quest"), "");

    CSWDFileSystem::SetInstance(nullptr);
    ASSERT_TRUE(writeSave(skirmishSave));
    CSWDFileSystem::SetInstance(&files);
    EXPECT_EQ(FindDeterminismSave("quest"), skirmishSave);

    g_bRPGGame = rpgBefore;
    CSWDFileSystem::SetInstance(nullptr);
}
