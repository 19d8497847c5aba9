// The game started with its intro videos on: the development data's intro plays to its end before the front end, on
// SDL's offscreen driver, and the game quits by its console script.
#include "tests/e2e/GameRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

class IntroVideo : public e2e::GameFolder
{
};

TEST_F(IntroVideo, PlaysToItsEndBeforeTheFrontEnd)
{
    std::ofstream(m_folder / "autoexec.con") << "Game.Quit\n";
    // The development settings leave the intro out; the user's settings bring it back.
    std::ofstream(m_folder / "user.ini") << "[Software\\Quillstone\\Tarnhelve\\BaseGame\\Intro]\n"
                                         << "ShowOnStart = dword:1\n";
    e2e::Display display;
    display.kind = e2e::Display::Offscreen;
    const e2e::GameRun run = RunGame(display, "-addfiles " + e2e::Quote(m_folder.Path().string() + "|*.con"));
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.trace;
    // Five seconds at 25 pictures a second: every picture decoded or dropped.
    const std::string closed = "Video: video\\intro0.twv closed; ";
    const size_t at = run.trace.find(closed);
    ASSERT_NE(at, std::string::npos) << run.trace;
    long long decoded = 0;
    long long dropped = 0;
    ASSERT_EQ(
        std::sscanf(run.trace.c_str() + at + closed.size(), "%lld pictures decoded, %lld dropped", &decoded, &dropped),
        2)
        << run.trace.substr(at);
    EXPECT_EQ(decoded + dropped, 125) << run.trace.substr(at);
    EXPECT_GT(decoded, 0);
}

} // namespace
