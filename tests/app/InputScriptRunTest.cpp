// An input script played into the real main window and input module (dummy video driver).
#include "app/InputScriptRunner.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "tests/app/ShellFixture.h"
#include "ui/CGameInterface.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

struct Routed
{
    int32_t code;
    int32_t x;
    int32_t y;
};

std::vector<Routed>& Seen()
{
    static std::vector<Routed> seen;
    return seen;
}

void Listen(int32_t code, const InputEvent& event, uint32_t /*flags*/)
{
    Seen().push_back({code, event.a, event.b});
}

class InputScriptRun : public ShellFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Create(320, 240));
        SetInterfaceInputListener(&Listen);
        ASSERT_EQ(DInputInit(), 1);
        Seen().clear();
    }

    void TearDown() override
    {
        StopInputScript();
        DInputAcquire(false);
        DInputRelease();
        SetInterfaceInputListener(nullptr);
        GetInputState() = InputState();
        Seen().clear();
    }

    // One frame as the main loop runs it: the script, the window's events, the interface step.
    void Frame()
    {
        StepInputScript();
        window.DispatchPendingMessages();
        gameInterface.Step(0);
    }

    CGameInterface gameInterface;
};

TEST_F(InputScriptRun, AClickReachesTheInterfaceAtItsPoint)
{
    StartInputScriptText("click 100 100\nkey ESCAPE\n", "click.txt", nullptr);
    EXPECT_EQ(IsInputScriptRunning(), 1);
    EXPECT_EQ(IsInputWanted(), 1);
    Frame();
    ASSERT_EQ(Seen().size(), 3u);
    const int32_t codes[] = {513, 514, 528};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Seen()[i].code, codes[i]);
        EXPECT_EQ(Seen()[i].x, 100);
        EXPECT_EQ(Seen()[i].y, 100);
    }
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(window.GetMousePoint(x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);

    Seen().clear();
    Frame();
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0].code, 256);
    EXPECT_EQ(Seen()[0].x, 0x01);
    EXPECT_EQ(Seen()[0].y, 0x1B1B);
    EXPECT_EQ(Seen()[1].code, 257);

    // A scripted run keeps the devices when the window system says the focus went.
    platform::Event lost;
    lost.type = platform::EventType::FocusLost;
    window.HandleEvent(lost);
    EXPECT_EQ(IsInputWanted(), 1);
}

std::atomic<int32_t> s_scriptLinesRun{0};

void NoteScriptLine()
{
    ++s_scriptLinesRun;
}

// A console line of the script runs between frames, where the game thread may be in a burst of ticks: it waits for
// the frame, as the ticks' world must not change under it.
TEST_F(InputScriptRun, AConsoleLineWaitsForTheFrame)
{
    CConsole console;
    CConsole::SetInstance(&console);
    CConsoleVar entry;
    entry.InitCommand("Test.ScriptLine", NoteScriptLine);
    ASSERT_EQ(RegisterConsoleVar(entry), 1);
    s_scriptLinesRun = 0;
    StartInputScriptText("console Test.ScriptLine\n", "console.txt", nullptr);

    CFrameGate::Hold burst = window.GetGate().TakeFrame();
    std::thread mainLoop([] { StepInputScript(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s_scriptLinesRun.load(), 0);
    burst.Release();
    mainLoop.join();
    EXPECT_EQ(s_scriptLinesRun.load(), 1);
    CConsole::SetInstance(nullptr);
}

} // namespace
