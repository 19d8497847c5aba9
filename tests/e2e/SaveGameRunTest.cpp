// The game program on SDL's offscreen driver plays tests/e2e/savegame.input: in the four-side skirmish the save key
// opens the save dialog and "first" with Enter writes the first own save with its picture; the game menu's Load
// lists it and loads it, and the game goes on from the saved state: every tick after the load has the state hash the
// same tick had before.
#include "platform/Environment.h"
#include "tests/e2e/GameRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

namespace
{

using e2e::Display;
using e2e::GameRun;
using e2e::Quote;

class SaveGameRun : public e2e::GameFolder
{
};

TEST_F(SaveGameRun, TheSaveKeySavesTheGameMenuLoadsItAndTheGameGoesOnAsSaved)
{
    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
    const GameRun run = RunGame(Display{Display::Offscreen, ""},
                                "-player Player -inputscript " + Quote(source + "/tests/e2e/savegame.input"));
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.trace;
    EXPECT_EQ(run.trace.find("input script stopped"), std::string::npos) << run.trace;
    const size_t saveDialog = run.trace.find("Load and save dialog: mode 0, 0 saves listed");
    const size_t loadDialog = run.trace.find("Load and save dialog: mode 1, 1 saves listed");
    ASSERT_NE(saveDialog, std::string::npos) << run.trace;
    ASSERT_NE(loadDialog, std::string::npos) << run.trace;
    EXPECT_LT(saveDialog, loadDialog);

    // The profile's skirmish saves: the new save, its picture and the listing naming its description.
    namespace fs = std::filesystem;
    fs::path folder;
    for (const fs::directory_entry& profile : fs::directory_iterator(fs::path(run.output) / "Players"))
    {
        if (fs::exists(profile.path() / "Skirmish" / "000000.sav"))
            folder = profile.path() / "Skirmish";
    }
    ASSERT_FALSE(folder.empty()) << "no Players\\...\\Skirmish\\000000.sav";
    EXPECT_TRUE(fs::exists(folder / "000000.jpg"));
    EXPECT_NE(e2e::ReadText((folder / "_files_.txt").string()).find("000000.sav + 100000.sav\t->\tfirst\n"),
              std::string::npos);
    EXPECT_NE(run.trace.find("Load and save dialog: loading \"Players\\"), std::string::npos) << run.trace;

    // The load took the game back to the saved tick: the ticks after it come again, each with its hash of before.
    static const std::regex line(R"(StateHash tick=(\d+) hash=([0-9a-f]+))");
    std::map<std::string, std::string> first;
    int32_t again = 0;
    for (auto it = std::sregex_iterator(run.trace.begin(), run.trace.end(), line); it != std::sregex_iterator(); ++it)
    {
        const auto [known, inserted] = first.emplace(it->str(1), it->str(2));
        if (inserted)
            continue;
        ++again;
        EXPECT_EQ(it->str(2), known->second) << "tick " << it->str(1);
    }
    EXPECT_GE(again, 10) << run.trace;
}

} // namespace
