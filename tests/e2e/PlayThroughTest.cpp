// The scripted play-through (tests/e2e/skirmish.input): the program opens on the main menu, a click on Skirmish, the
// four-side level and Start begin the skirmish, a box is drawn with the left button around side 0's soldiers and a
// left click sends them to open ground to the east. The program ends well, the script runs to its end, the units
// selected take the move (command 7) and walk while the computer player's side stays, and the five screenshots match
// tests/e2e/golden/ (shotcompare). Under xvfb-run the window goes through X11 and GLX; on SDL's
// offscreen driver the same script gives the same pictures.
#include "platform/Environment.h"
#include "tests/e2e/GameRunner.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{

using e2e::Display;
using e2e::GameRun;
using e2e::Quote;

// The side of a summary line with its mean distance and hit points.
struct SideLine
{
    int32_t side = 0;
    int32_t hitPoints = 0;
    int32_t distance = 0;
    int32_t units = 0;
    int32_t towers = 0;
};

std::vector<SideLine> SideLines(const std::string& trace)
{
    static const std::regex pattern(
        R"(Side ([0-9]+): units=([0-9]+)/[0-9]+ hp=([0-9]+) dist=([0-9]+) money=[0-9]+ towers=([0-9]+))");
    std::vector<SideLine> lines;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
        lines.push_back({std::stoi(it->str(1)), std::stoi(it->str(3)), std::stoi(it->str(4)), std::stoi(it->str(2)),
                         std::stoi(it->str(5))});
    return lines;
}

// Side 0's mean distance after the walk, as the first passing run gave it (one tick a frame, so every run walks as
// far); at the start it is 3.
constexpr int32_t SideZeroWalked = 6;

class PlayThrough : public e2e::GameFolder
{
protected:
    // The channel-4 trace holds each command a unit takes: the move (7) goes to side 0's units (player mask 1) only,
    // its eight Swordsmen and four Bowmen among them. The summaries at the start and at the end: side 0 has walked;
    // side 1, a computer player that is not attacked, has lost nobody: a unit that went into a tower to man it is no
    // longer counted among the units on the map (nor its hit points), so the units and the manned towers together
    // stay as many, and nobody of the side outside a tower was hurt.
    static void ExpectSideZeroMoved(const e2e::GameRun& run)
    {
        const std::string commands = e2e::ReadText(run.output + "/e2e-Net4.txt");
        static const std::regex moves(R"(SetCommand: objID=(0x[0-9A-F]+), nCom=7, .*iff=([0-9]+),)");
        std::map<std::string, int32_t> byType;
        int32_t others = 0;
        for (auto it = std::sregex_iterator(commands.begin(), commands.end(), moves); it != std::sregex_iterator();
             ++it)
        {
            if (it->str(2) == "1")
                ++byType[it->str(1)];
            else
                ++others;
        }
        EXPECT_EQ(others, 0) << commands;
        EXPECT_EQ(byType["0x70000"], 8) << "Swordsmen\n" << commands;
        EXPECT_EQ(byType["0x70002"], 4) << "Bowmen\n" << commands;

        const std::vector<SideLine> sides = SideLines(run.trace);
        ASSERT_EQ(sides.size(), 4u) << run.trace;
        const SideLine& zeroBefore = sides[0];
        const SideLine& oneBefore = sides[1];
        const SideLine& zeroAfter = sides[2];
        const SideLine& oneAfter = sides[3];
        ASSERT_EQ(zeroBefore.side, 0);
        ASSERT_EQ(oneBefore.side, 1);
        ASSERT_EQ(zeroAfter.side, 0);
        ASSERT_EQ(oneAfter.side, 1);
        EXPECT_GE(zeroAfter.distance, SideZeroWalked) << run.trace;
        EXPECT_GT(zeroAfter.distance, zeroBefore.distance) << run.trace;
        EXPECT_EQ(oneAfter.units + oneAfter.towers, oneBefore.units + oneBefore.towers) << run.trace;
        if (oneAfter.units == oneBefore.units)
            EXPECT_EQ(oneAfter.hitPoints, oneBefore.hitPoints) << run.trace;
        else
            EXPECT_LT(oneAfter.hitPoints, oneBefore.hitPoints) << run.trace;
    }

    void Play(const Display& display)
    {
        const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
        const GameRun run =
            RunGame(display, "-player Player -inputscript " + Quote(source + "/tests/e2e/skirmish.input"));
        ASSERT_EQ(run.exitCode, 0) << run.errors << run.trace;
        EXPECT_EQ(run.trace.find("input script stopped"), std::string::npos) << run.trace;
        // The main menu, then the set-up screen, then a shot at each step in the script's order.
        size_t at = run.trace.find("Menu screen 0x0001");
        for (const char* step : {"Screenshot written: main-menu.png", "Menu screen 0x0003",
                                 "Screenshot written: setup.png", "Screenshot written: game-start.png",
                                 "Screenshot written: selected.png", "Screenshot written: moved.png"})
        {
            ASSERT_NE(at, std::string::npos) << "before " << step << "\n" << run.trace;
            at = run.trace.find(step, at);
        }
        EXPECT_NE(at, std::string::npos) << run.trace;
        ExpectSideZeroMoved(run);

        int exitCode = -1;
        const std::string compared = testsupport::RunCommand(
            Quote(m_bin + "/shotcompare") + " " + Quote(run.output) + " " + Quote(source + "/tests/e2e/golden") +
                " --out " +
                Quote(m_bin + "/../golden-out/" + ::testing::UnitTest::GetInstance()->current_test_info()->name()),
            exitCode);
        EXPECT_EQ(exitCode, 0) << compared;
    }
};

TEST_F(PlayThrough, UnderXvfb)
{
    if (!NeedXvfb())
    {
        if (HasFailure())
            return;
        GTEST_SKIP() << "xvfb-run is missing (scripts/install-packages.sh installs it)";
    }
    Play(Display{});
}

TEST_F(PlayThrough, Offscreen)
{
    Play(Display{Display::Offscreen, ""});
}

} // namespace
