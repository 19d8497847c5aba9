#pragma once

#include "app/state/CGame.h"
#include "app/CMainWnd.h"
#include "app/ShellState.h"
#include "tests/app/FakeClock.h"

#include <gtest/gtest.h>

// A main window on a fake clock, with the shell and game module back at their start-up values.
class ShellFixture : public ::testing::Test
{
protected:
    ShellFixture()
    {
        Shell().quitCode = 0;
        WriteSwitch(Shell().exitAtOnce, 0);
        WriteSwitch(Shell().pauseWhenInactive, 1);
        CGame::WriteState(CGame::StateStartUp);
        CGame::SetGameTick(0);
        SetDayLengthPercent(DefaultDayLengthPercent);
    }
    ~ShellFixture() override
    {
        window.RunGameThread(0);
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        Shell().quitCode = 0;
    }

    // Game-state changes and console lines run under the frame, as in the program: the game's ticks wait for them.
    void SetStateInFrame(int32_t state)
    {
        CFrameGate::Hold frame = window.GetGate().TakeFrame();
        SetGameState(state);
    }

    FakeClock clock;
    CMainWnd window{clock};
};
