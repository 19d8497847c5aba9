#include "app/InputScriptRunner.h"

#include "app/CMainWnd.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/TraceLog.h"
#include "platform/media/SdlInput.h"
#include "ui/InputScript.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{

constexpr size_t MaxScriptBytes = 16 * 1024 * 1024;

// Plays into the real program: pointer moves go to the main window, buttons and keys into the event queue.
class ProgramHost final : public InputScriptHost
{
public:
    void MovePointer(int32_t x, int32_t y) override
    {
        if (CMainWnd* main = CMainWnd::Current())
            main->SetMousePoint(x, y);
        else
            SetMousePosition(x, y);
    }

    void Button(int32_t button, bool down, int32_t x, int32_t y) override
    {
        platform::Event event;
        event.type = down ? platform::EventType::MouseButtonDown : platform::EventType::MouseButtonUp;
        event.button = button == 2 ? platform::MouseButtonRight
                                   : (button == 3 ? platform::MouseButtonMiddle : platform::MouseButtonLeft);
        event.x = x;
        event.y = y;
        platform::PushInputEvent(event);
    }

    void Key(int32_t code, bool down) override
    {
        platform::Event event;
        event.type = down ? platform::EventType::KeyDown : platform::EventType::KeyUp;
        event.scanCode = platform::SdlInput::ScanCodeOfKeyCode(static_cast<uint32_t>(code));
        platform::PushInputEvent(event);
    }

    // The pointer is already at x, y: the wheel event carries the notches alone.
    void Wheel(int32_t notches, int32_t /*x*/, int32_t /*y*/) override
    {
        platform::Event event;
        event.type = platform::EventType::MouseWheel;
        event.y = notches;
        platform::PushInputEvent(event);
    }

    // In pieces that fit one event of the window system, never splitting a character.
    void Text(const std::string& text) override
    {
        size_t at = 0;
        while (at < text.size())
        {
            platform::Event event;
            event.type = platform::EventType::TextInput;
            size_t length = std::min(text.size() - at, sizeof(event.text) - 1);
            while (at + length < text.size() && length > 0 && (static_cast<uint8_t>(text[at + length]) & 0xC0) == 0x80)
                --length;
            if (length == 0)
                length = std::min(text.size() - at, sizeof(event.text) - 1);
            text.copy(event.text, length, at);
            platform::PushInputEvent(event);
            at += length;
        }
    }

    // The line runs between frames, where the game thread may be ticking: it takes the frame first, as a line typed
    // into the console does within the interface step. Commands walk and change the world: a summary walks the
    // object grid, which prunes buckets and takes and drops references as it goes.
    void Console(const std::string& line) override
    {
        CConsole* console = CConsole::GetInstance();
        if (console == nullptr)
            return;
        CFrameGate::Hold frame;
        if (CMainWnd* main = CMainWnd::Current())
            frame = main->GetGate().TakeFrame();
        console->ExecuteLine(line.c_str(), 0, 0);
    }

    int32_t GameState() override { return CGame::GetState(); }

    void Quit() override { RequestQuitNow(); }

    void Trace(const std::string& line) override { TraceLogText(line.c_str()); }
};

struct Runner
{
    std::unique_ptr<InputScriptPlayer> player;
    InputScriptHost* host = nullptr;
    ProgramHost programHost;
    // A scripted run keeps the devices to its end, also after its last line.
    bool scripted = false;
};

Runner& R()
{
    static Runner runner;
    return runner;
}

} // namespace

bool StartInputScript(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    if (!file || text.str().size() > MaxScriptBytes)
    {
        TraceLog("%s : input script cannot be read\n", path.c_str());
        return false;
    }
    StartInputScriptText(text.str(), path, nullptr);
    return true;
}

void StartInputScriptText(const std::string& text, const std::string& name, InputScriptHost* host)
{
    Runner& runner = R();
    runner.host = host != nullptr ? host : &runner.programHost;
    runner.player = std::make_unique<InputScriptPlayer>(ParseInputScript(text), name);
    runner.scripted = true;
    DInputAcquire(true);
}

void StepInputScript()
{
    Runner& runner = R();
    if (runner.player && !runner.player->Step(*runner.host))
        runner.player.reset();
}

void StopInputScript()
{
    R().player.reset();
    R().scripted = false;
}

int32_t IsInputScriptRunning()
{
    return R().scripted ? 1 : 0;
}
