// The game program started as a player starts it, on a virtual X display of a given size: windowed and full screen it
// shows the skirmish and quits by its console script; without OpenGL 3.3 or without a display it ends non-zero and
// says why.
#include "platform/PngFile.h"
#include "tests/e2e/GameRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

using e2e::Display;
using e2e::GameRun;

class GameStart : public e2e::GameFolder
{
protected:
    // Starts the skirmish, takes a screenshot at tick 60 and quits at 61. `screen` is the virtual display's size
    // (WxH; empty: no display at all), `environment` more variables for the game.
    GameRun Play(const std::string& screen, const std::string& environment = "")
    {
        std::ofstream(m_folder / "autoexec.con")
            << "Game.Unpaced 1\nGame.StartMission Skirmish4 0 1\n+60:Graph.Screenshot shot.png\n+61:Game.Quit\n";
        Display display;
        display.kind = screen.empty() ? Display::None : Display::Xvfb;
        display.screen = screen;
        return RunGame(display, "-addfiles " + e2e::Quote(m_folder.Path().string() + "|*.con"), environment);
    }

    // The screenshot's size and how many colours it shows.
    void ExpectScreenshot(int32_t width, int32_t height)
    {
        int32_t w = 0;
        int32_t h = 0;
        std::vector<uint32_t> pixels;
        std::string error;
        ASSERT_TRUE(platform::PngRead(m_folder / "output/shot.png", w, h, pixels, error)) << error;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        std::set<uint32_t> colours;
        for (const uint32_t pixel : pixels)
            colours.insert(pixel & 0xFFFFFFu);
        EXPECT_GE(colours.size(), 64u) << "the screenshot shows too little of the skirmish";
    }
};

// A first start (no settings) on desktops whose modes lack 640 x 480: the window opens at that size and plays.
TEST_F(GameStart, WindowedOnADesktopOf1024x768)
{
    if (!NeedXvfb())
        GTEST_SKIP() << "xvfb-run is missing";
    const GameRun run = Play("1024x768");
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.trace;
    EXPECT_NE(run.trace.find("Graphics device: "), std::string::npos) << run.trace;
    EXPECT_NE(run.trace.find(", 640x480, 32 bits, windowed"), std::string::npos) << run.trace;
    EXPECT_NE(run.trace.find("Graphics: frames of 640x480 are shown in a 640x480 window at 0,0, 640x480\r"),
              std::string::npos)
        << run.trace;
    EXPECT_EQ(run.trace.find("Interface style"), std::string::npos) << "the front end's style loads\n" << run.trace;
    EXPECT_EQ(run.trace.find("The interface style"), std::string::npos) << run.trace;
    ExpectScreenshot(640, 480);
}

TEST_F(GameStart, WindowedOnADesktopOf1920x1080)
{
    if (!NeedXvfb())
        GTEST_SKIP() << "xvfb-run is missing";
    const GameRun run = Play("1920x1080");
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.trace;
    EXPECT_NE(run.trace.find(", 640x480, 32 bits, windowed"), std::string::npos) << run.trace;
    ExpectScreenshot(640, 480);
}

// Full screen at a size the display does not list: the desktop's own mode, the picture scaled and letterboxed.
TEST_F(GameStart, FullScreenOnA1920x1080DesktopIsLetterboxed)
{
    if (!NeedXvfb())
        GTEST_SKIP() << "xvfb-run is missing";
    WriteGraphicsDefault("Renderer = sz:OpenGL\nWidth = dword:640\nHeight = dword:480\nBitDepth = dword:32\n"
                         "RefreshRate = dword:0\nFullScreen = dword:1\nRendererType = dword:3\n");
    const GameRun run = Play("1920x1080");
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.trace;
    EXPECT_NE(run.trace.find(", 640x480, 32 bits, full screen on the desktop's mode, scaled"), std::string::npos)
        << run.trace;
    EXPECT_NE(run.trace.find("Graphics: frames of 640x480 are shown in a 1920x1080 window at 240,0, 1440x1080, "
                             "letterboxed"),
              std::string::npos)
        << run.trace;
    ExpectScreenshot(640, 480);
}

// A driver that offers less than OpenGL 3.3 ends the start with a message that names it.
TEST_F(GameStart, WithoutOpenGL33TheStartFailsAndSaysWhy)
{
    if (!NeedXvfb())
        GTEST_SKIP() << "xvfb-run is missing";
    const GameRun run = Play("1024x768", "MESA_GL_VERSION_OVERRIDE=3.0");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("OpenGL 3.3"), std::string::npos) << run.errors;
    EXPECT_NE(run.trace.find("The game cannot start: The graphics device cannot be made: OpenGL 3.3 is needed"),
              std::string::npos)
        << run.trace;
}

// Without any display the window cannot open: a message and a non-zero exit, not a silent success.
TEST_F(GameStart, WithoutADisplayTheStartFailsAndSaysWhy)
{
    const GameRun run = Play("", "SDL_VIDEODRIVER=x11");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("The main window cannot be opened"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << run.errors;
}

} // namespace
