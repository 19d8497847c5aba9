#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <string>
#include <vector>

class CTimerTable;
namespace platform
{
struct ProcessMemory;
struct ProcessTimes;
} // namespace platform

// The developers' report on the debug screen: chosen profiling timers as shares of their parents, the number of game
// objects, the process's memory and processor use, and the frame's particle and vertex counts. Every part has its
// own console switch.

// A timer the report shows: its name in the profiler (any letter case), the label before its value, where it is
// printed and the highest share (percent) seen since the maxima were last reset.
struct WatchedTimer
{
    CStr name;
    CStr label;
    int32_t index = 0;
    int32_t column = 0;
    int32_t row = 0;
    float highest = 0.0f;
};

// The console's switches and periods (game ticks; 0 or less: never).
struct PerformanceReportSettings
{
    int32_t timers = 0;
    int32_t milliseconds = 0;
    int32_t maxima = 1;
    int32_t timerResetPeriod = 20;
    int32_t maximaResetPeriod = 1200;
    int32_t memory = 0;
    int32_t frameStatistics = 0;
};
PerformanceReportSettings& GetPerformanceReportSettings();
std::vector<WatchedTimer>& WatchedTimers();

// Where the report reads the profiler and the process's counters; tests put their own in. Null members (and the
// defaults) are the program's profiler and the platform's counters.
struct PerformanceReportSources
{
    CTimerTable* table = nullptr;
    bool (*memory)(platform::ProcessMemory& memory) = nullptr;
    bool (*times)(platform::ProcessTimes& times) = nullptr;
};
void SetPerformanceReportSources(const PerformanceReportSources& sources);
// Back to the start: no watched timers, default switches, the periods' and the processor lines' memory cleared, the
// program's sources.
void ResetPerformanceReport();

// The watched timer's line "NAME,LABEL,COLUMN,ROW": blanks before each field are skipped; the name and the label
// hold at most MaxReportField characters (the label may be empty, the name not) and the place lies on the debug
// screen. Answers whether the line was read.
inline constexpr size_t MaxReportField = 63;
bool ReadWatchedTimerLine(const char* text, std::string& name, std::string& label, int32_t& column, int32_t& row);

// Console commands. Adds a watched timer (1; 0 for a line not read or a timer the profiler does not know).
int32_t ReportAddTimer(const char* text);
// "*" empties the list (1); a name drops the first watched timer of that name (1), or answers 0 when none is.
int32_t ReportRemoveTimer(const char* text);
// Zeroes every profiler accumulator and the highest shares; 1.
int32_t ReportResetTimers();

// A byte count as the memory lines show it: "1000B", "488kB", "4.882MB" (the last in units of 1,024,000 bytes).
std::string FormatReportBytes(uint64_t bytes);
// A per-mille share as a percentage with two decimals: 123 gives "12.30".
std::string FormatReportPerMille(int32_t perMille);

// The report's console commands and switches.
void RegisterPerformanceReportConsoleEntries();

// Draws the switched-on parts into the debug screen; called once per frame after the interface.
void ShowPerformanceReport();
