// The console commands that take text arguments read words and numbers from lines that users, scripts and profiles
// write: any line must be handled or refused without harm. Each input line goes to the command the first byte picks.
#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/PlayerSettings.h"
#include "core/TraceLog.h"
#include "graphics/frame/PerformanceReport.h"
#include "graphics/frame/ScreenExtras.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

using TextCommand = int32_t (*)(const char*);

int32_t ConsoleText(const char* text)
{
    return ConsoleTextOf(text).IsEmpty() ? 0 : 1;
}

// The patterns of the developers' commands that read numbers and words.
int32_t ScanPatterns(const char* text)
{
    static const char* const Patterns[] = {
        "%d-%d, %d-%d, %d %s",
        "%d-%d, %d-%d %s",
        "%d, %d, %d %s",
        "%d, %d %s",
        "%s%d",
        "%d %d",
        "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d",
        "%d, %d %d",
    };
    int32_t read = 0;
    for (const char* pattern : Patterns)
    {
        int32_t numbers[10] = {};
        std::string words[2];
        read += ScanArgs(text, pattern, numbers, words);
        for (const std::string& word : words)
        {
            if (word.size() > MaxScanWord)
                __builtin_trap();
        }
    }
    return read;
}

// The picture line of the frame's console command (the name and the rectangle, without loading anything).
int32_t PictureLine(const char* text)
{
    std::string name;
    int32_t rect[4] = {};
    if (!ReadPictureLine(text, name, rect))
        return 0;
    if (name.empty() || name.size() > MaxPictureName)
        __builtin_trap();
    return 1;
}

// The performance report's watched-timer line (read only; the profiler is not asked).
int32_t WatchedTimerLine(const char* text)
{
    std::string name;
    std::string label;
    int32_t column = 0;
    int32_t row = 0;
    if (!ReadWatchedTimerLine(text, name, label, column, row))
        return 0;
    if (name.empty() || name.size() > MaxReportField || label.size() > MaxReportField || column < 0 || row < 0)
        __builtin_trap();
    return 1;
}

constexpr TextCommand Commands[] = {ConsoleSettingsCommand, ConsoleText, ScanPatterns, PictureLine, WatchedTimerLine};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    if (size == 0 || size > 4096)
        return 0;
    const TextCommand command = Commands[data[0] % (sizeof(Commands) / sizeof(Commands[0]))];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        command(text.substr(start, end - start).c_str());
        start = end + 1;
    }
    return 0;
}
