// The game program started without "-player": it opens on the player menu, where an input script types a new
// player's name and presses Enter, which leads to the main menu; the next start selects that player's line.
#include "platform/ComputerName.h"
#include "tests/app/HeadlessGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace player_menu_run
{

namespace fs = std::filesystem;

class PlayerMenuRun : public ::testing::Test
{
protected:
    // Runs the program on the player menu with the input script; answers the run's trace log. Every run shares the
    // settings and the output folder.
    std::string Run(const std::string& name, const std::string& inputScript)
    {
        const testsupport::TempDir& folder = game.folder;
        const fs::path output = folder.Path() / "output";
        const fs::path input = folder.Path() / (name + ".txt");
        std::ofstream(input) << inputScript;
        const std::string command = "'" + headless_game::HeadlessGame::BinaryFolder() + "/tarnhelve' -outputdir '" +
                                    output.string() + "' -inputscript '" + input.string() + "' > '" +
                                    (folder / (name + ".out")) + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        const std::string text = headless_game::HeadlessGame::Trace(output);
        // The next run starts the trace log afresh: this one's is kept apart.
        fs::rename(output / (platform::GetComputerName() + "-Trace.txt"), folder.Path() / (name + "-Trace.txt"));
        return text;
    }

    static bool InOrder(const std::string& trace, const std::vector<std::string>& lines)
    {
        size_t at = 0;
        for (const std::string& line : lines)
        {
            at = trace.find(line, at);
            if (at == std::string::npos)
                return false;
            at += line.size();
        }
        return true;
    }

    headless_game::HeadlessGame game;
};

TEST_F(PlayerMenuRun, ANewPlayerTypedOnThePlayerMenuEntersTheMainMenuAndIsSelectedNextTime)
{
    ASSERT_TRUE(game.made);
    // Two players typed one after the other, the main menu's Back between them.
    const std::string first = Run("first", "frames 10\nclick-control 1241\ntext Aaron\nkey RETURN\nframes 10\n"
                                           "click-control 0\nframes 10\nclick-control 1241\ntext Tester\n"
                                           "key RETURN\nframes 10\nquit\n");
    EXPECT_TRUE(InOrder(first, {"Menu screen 0x0000", "Player menu: 0 profiles", "Player profile \"Aaron\" created",
                                "Player profile \"Aaron\" loaded", "Menu screen 0x0001", "Menu screen 0x0000",
                                "Player menu: 1 profiles, \"Aaron\" selected", "Player profile \"Tester\" created",
                                "Player profile \"Tester\" loaded", "Menu screen 0x0001"}))
        << first;
    EXPECT_EQ(first.find("input script stopped"), std::string::npos) << first;
    EXPECT_TRUE(fs::exists(game.folder.Path() / "output" / "Players" / "Tester" / "UserInfo.dat"));

    // The next start lists both with the last player's line selected; Enter without a typed name takes that line.
    const std::string second = Run("second", "frames 10\nclick-control 1\nframes 10\nquit\n");
    EXPECT_TRUE(InOrder(second, {"Menu screen 0x0000", "Player menu: 2 profiles, \"Tester\" selected",
                                 "Player profile \"Tester\" loaded", "Menu screen 0x0001"}))
        << second;
}

} // namespace player_menu_run
