// The game program started as a player starts it, on a virtual X display of a given size: windowed and full screen it
// shows the skirmish and quits by its console script; without OpenGL 3.3 or without a display it ends non-zero and
// says why.
#include "platform/Environment.h"
#include "platform/PngFile.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct GameRun
{
    int exitCode = -1;
    std::string trace;
    std::string errors;
};

class GameStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string bin = platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or("");
        ASSERT_FALSE(bin.empty()) << "TARNHELVE_BIN_DIR names the built programs";
        m_game = bin + "/tarnhelve";
        int exitCode = -1;
        testsupport::RunCommand("command -v xvfb-run", exitCode);
        m_haveXvfb = exitCode == 0;
        testsupport::RunCommand(Quote(bin + "/make-devdata") + " " + Quote(m_folder / "data") + " >/dev/null",
                                exitCode);
        ASSERT_EQ(exitCode, 0) << "make-devdata failed";
    }

    // Skips (or, on CI, fails) a test that needs the virtual display when xvfb-run is missing.
    bool NeedXvfb()
    {
        if (m_haveXvfb)
            return true;
        if (platform::GetEnvironmentValue("CI").value_or("") == "true")
            ADD_FAILURE() << "xvfb-run is missing (scripts/install-packages.sh installs it)";
        return false;
    }

    // The user's settings file before the start ("Graphics\Default" lines, empty for a first start).
    void WriteGraphicsDefault(const std::string& values)
    {
        std::ofstream(m_folder / "user.ini") << "[Software\\Quillstone\\Tarnhelve\\BaseGame\\Graphics\\Default]\n"
                                             << values;
    }

    // Starts the skirmish, takes a screenshot at tick 60 and quits at 61. `screen` is the virtual display's size
    // (WxH; empty: no display at all), `environment` more variables for the game.
    GameRun Play(const std::string& screen, const std::string& environment = "")
    {
        std::ofstream(m_folder / "autoexec.con")
            << "Game.Unpaced 1\nGame.StartMission Skirmish4 0 1\n+60:Graph.Screenshot shot.png\n+61:Game.Quit\n";
        const std::string output = m_folder / "output";
        std::string command = "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY -u MESA_GL_VERSION_OVERRIDE";
        command += " TARNHELVE_USER_SETTINGS=" + Quote(m_folder / "user.ini");
        command += " TARNHELVE_MACHINE_SETTINGS=" + Quote(m_folder / "data/machine-settings.ini");
        command += " TARNHELVE_LOCK_DIR=" + Quote(m_folder.Path().string());
        command += " TARNHELVE_OUTPUT_DIR=" + Quote(output);
        command += " TARNHELVE_NO_MESSAGEBOX=1 TARNHELVE_COMPUTER_NAME=e2e SDL_AUDIODRIVER=dummy";
        command += " LIBGL_ALWAYS_SOFTWARE=1 " + environment + " ";
        if (!screen.empty())
            command += "xvfb-run -a -s " + Quote("-nolisten tcp -screen 0 " + screen + "x24") + " ";
        command +=
            Quote(m_game) + " -outputdir " + Quote(output) + " -addfiles " + Quote(m_folder.Path().string() + "|*.con");
        command += " >/dev/null 2>" + Quote(m_folder / "stderr.txt");
        GameRun run;
        testsupport::RunCommand(command, run.exitCode);
        run.trace = ReadText(output + "/e2e-Trace.txt");
        run.errors = ReadText(m_folder / "stderr.txt");
        return run;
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

    testsupport::TempDir m_folder;
    std::string m_game;
    bool m_haveXvfb = false;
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
