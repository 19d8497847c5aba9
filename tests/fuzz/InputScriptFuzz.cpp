// Input scripts come from whoever starts the game: the reader and the player take any bytes.
#include "ui/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace
{

class NullHost final : public InputScriptHost
{
public:
    void MovePointer(int32_t x, int32_t y) override
    {
        if (x < 0 || y < 0)
            __builtin_trap();
    }
    void Button(int32_t button, bool, int32_t, int32_t) override
    {
        if (button < 1 || button > 3)
            __builtin_trap();
    }
    void Key(int32_t code, bool) override
    {
        if (code <= 0 || code > 255)
            __builtin_trap();
    }
    void Wheel(int32_t notches, int32_t x, int32_t y) override
    {
        if (notches == 0 || notches < -100 || notches > 100 || x < 0 || y < 0)
            __builtin_trap();
    }
    void Text(const std::string&) override {}
    void Console(const std::string&) override {}
    int32_t GameState() override { return 4; }
    void Quit() override {}
    void Trace(const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputScript script = ParseInputScript(text);
    if (script.errorLine == 0 && !script.error.empty())
        __builtin_trap();
    InputScriptPlayer player(std::move(script), "fuzz.txt");
    NullHost host;
    // Long waits are cut short: the player's work a frame is what counts.
    for (int32_t frame = 0; frame < 2000 && player.Step(host); ++frame)
    {
    }
    return 0;
}
