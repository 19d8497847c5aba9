// The scripted play-through (tests/e2e/skirmish.input): the program opens on the main menu, a click on Skirmish, the
// four-side level and Start begin the skirmish, a box is drawn with the left button around the screen's centre and a
// right click goes to open ground to the east. The program ends well, the script runs to its end and the five
// screenshots match tests/e2e/golden/ (shotcompare). Under xvfb-run the window goes through X11 and GLX; on SDL's
// offscreen driver the same script gives the same pictures.
#include "platform/Environment.h"
#include "tests/e2e/GameRunner.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using e2e::Display;
using e2e::GameRun;
using e2e::Quote;

class PlayThrough : public e2e::GameFolder
{
protected:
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
