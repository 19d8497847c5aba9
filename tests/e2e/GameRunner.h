#pragma once

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// The game program started as a player starts it, in a temporary folder of its own: development data made there,
// the settings, the lock and the output folder there too, and the window on a virtual X display (xvfb-run) or on
// SDL's offscreen driver.
namespace e2e
{

std::string Quote(const std::string& text);
std::string ReadText(const std::string& path);

struct GameRun
{
    int exitCode = -1;
    // The trace log and standard error.
    std::string trace;
    std::string errors;
    // Where the program wrote (logs, screenshots).
    std::string output;
};

// Where the window goes: a virtual X display of a size, SDL's offscreen driver, or no display at all.
struct Display
{
    enum Kind
    {
        Xvfb,
        Offscreen,
        None,
    };
    Kind kind = Xvfb;
    // Xvfb: the screen's size, WxH.
    std::string screen = "1024x768";
};

class GameFolder : public ::testing::Test
{
protected:
    void SetUp() override;

    // Skips (or, on CI, fails) a test that needs the virtual display when xvfb-run is missing; true when it is there.
    bool NeedXvfb();

    // The user's settings file before the start ("Graphics\Default" lines, empty for a first start).
    void WriteGraphicsDefault(const std::string& values);

    // Runs the game with these arguments after "-outputdir"; `environment` holds more variables for the game.
    GameRun RunGame(const Display& display, const std::string& arguments, const std::string& environment = "");

    testsupport::TempDir m_folder;
    std::string m_bin;
    bool m_haveXvfb = false;
};

} // namespace e2e
