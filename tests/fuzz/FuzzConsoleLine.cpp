// Console lines come from users, scripts, profiles and level scripts: any line must run or be refused without harm.
// The first byte picks the restricted mode; the rest are lines separated by line feeds.
#include "core/CConsole.h"
#include "core/ConsoleBuiltins.h"
#include "core/TraceLog.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

int32_t s_int = 0;
uint32_t s_bits = 0;
float s_float = 0.0f;

int32_t TakeText(const char* text)
{
    return text[0];
}

int32_t AddOne(int32_t value)
{
    return value + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    if (size == 0 || size > 4096)
        return 0;
    CConsole console;
    CConsole::SetInstance(&console);
    console.SetOutput([](const char16_t*) {});
    RegisterConsoleBuiltins(console);
    console.AddEntry(CConsoleVar().InitInt("Fuzz.Int", &s_int).SetRange(-5, 500).AllowInScripts());
    console.AddEntry(CConsoleVar().InitDword("Fuzz.Bits", &s_bits).SetBitMask(0x10));
    console.AddEntry(CConsoleVar().InitFloat("Fuzz.Float", &s_float).SetDefault(0.5f));
    console.AddEntry(CConsoleVar().InitCommandRetIntStr("Fuzz.Text", TakeText).AllowInScripts());
    console.AddEntry(CConsoleVar().InitCommandRetIntInt("Fuzz.Add", AddOne).SetRange(0, 1000));

    bool restricted = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        console.ExecuteLine(line.c_str(), 0, 1, restricted);
        start = end + 1;
    }
    for (int tick = 0; tick < 64; ++tick)
        console.RunScheduled(-1);
    CConsole::SetInstance(nullptr);
    return 0;
}
