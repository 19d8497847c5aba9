#include "app/ShellConsole.h"

#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "tests/app/ShellFixture.h"

namespace
{

// The shell's commands on a console of their own.
class ShellConsole : public ShellFixture
{
protected:
    ShellConsole()
    {
        CConsole::SetInstance(&console);
        RegisterShellConsoleEntries();
    }
    ~ShellConsole() override { CConsole::SetInstance(nullptr); }

    CConsole console;
};

TEST_F(ShellConsole, ScheduledQuitEndsTheProgramAfterItsTicks)
{
    {
        // Console lines run under the frame, as scripts and typed lines do: the game's ticks wait for them.
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        console.ExecuteLine(ConsoleNames::GameEmpty, 0, 0);
        EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
        EXPECT_TRUE(window.IsGameThreadRunning());
        console.ExecuteLine((std::string("+3:") + ConsoleNames::GameQuit).c_str(), 0, 0);
    }
    window.MainLoop();
    EXPECT_EQ(IsQuitRequested(), 1);
    EXPECT_FALSE(window.IsGameThreadRunning());
    EXPECT_GE(window.GetThreadTickCount(), 3u);
}

TEST_F(ShellConsole, ScheduledQuitRunsBehindAFullSchedule)
{
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        console.ExecuteLine(ConsoleNames::GameEmpty, 0, 0);
        EXPECT_EQ(console.ExecuteLine((std::string("+3:") + ConsoleNames::GameQuit).c_str(), 0, 0), 1);
        // Lines that run at every tick for ever fill the schedule to its bound, ahead of the quit.
        const std::string line = std::string(ConsoleNames::GameExitAtOnce) + " 0";
        while (console.QueueTimed(1, 1, 0, 1, line.c_str()) == 1)
        {
        }
        EXPECT_EQ(console.GetSchedule().GetCount(), CConsole::MaxScheduledLines);
    }
    window.MainLoop();
    EXPECT_EQ(IsQuitRequested(), 1);
    EXPECT_FALSE(window.IsGameThreadRunning());
    // A tick runs at most 4,096 lines, so the 65,535 ahead of the quit held it until the sixteenth tick.
    EXPECT_GE(window.GetThreadTickCount(), 16u);
}

TEST_F(ShellConsole, LevelScriptsMayNotQuit)
{
    EXPECT_EQ(console.ExecuteLine(ConsoleNames::GameQuit, 0, 0, true), 0);
    EXPECT_EQ(IsQuitRequested(), 0);
    EXPECT_EQ(console.ExecuteLine(ConsoleNames::GameQuit, 0, 0), 1);
    EXPECT_EQ(IsQuitRequested(), 1);
}

} // namespace
