/*
 * Prints the switched-on parts of a profiling report to the debug screen and registers the console
 * entries that control it. The state lives in one function-local ReportState: the console writes
 * its switches directly and adds or drops watched timers by command, and ShowPerformanceReport
 * reads it on each call. A watched timer goes from a parsed text line to an index in the profiler
 * table, and from there to a printed share of its parent's time. The table and the process
 * counters are reached through small accessors that prefer injected sources. Nothing here locks
 * the state.
 */
#include "graphics/frame/PerformanceReport.h"

#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CCycleCounter.h"
#include "core/CTimerTable.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "graphics/CDebugScreen.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/ParticleDraw.h"
#include "objects/CGeneric.h"
#include "platform/ProcessStats.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace
{

// The memory and processor lines stand in one column; the frame statistics in a row of their own.
constexpr int32_t ReportColumn = 30;
// The column uses rows 5 to 19: the object count on 5, ten memory lines on 6 to 15 and three
// processor lines on 17 to 19. One more memory line fits on 16; a second would run into the
// processor lines.
constexpr int32_t ObjectCountRow = 5;
constexpr int32_t MemoryFirstRow = 6;
constexpr int32_t CpuFirstRow = 17;
constexpr int32_t StatisticsColumn = 3;
constexpr int32_t StatisticsRow = 4;
constexpr char LineTail[] = "             ";
// The current processor shares are computed again every so many reports, once at least so much time (100 ns units)
// has passed.
constexpr int32_t CpuSampleCalls = 51;
constexpr uint64_t CpuSampleMinimum = 100;

// What the report remembers between calls. ResetPerformanceReport assigns a fresh value over it,
// so each default here is also the state after a reset.
struct ReportState
{
    // The console variables keep pointers to these members, so the settings must stay at the same
    // address.
    PerformanceReportSettings settings;
    std::vector<WatchedTimer> timers;
    PerformanceReportSources sources;
    // The game tick divided by each period when the accumulators and the maxima were last reset.
    int64_t timerPeriodIndex = 0;
    int64_t maximaPeriodIndex = 0;
    // The processor lines: calls until the current shares are computed again, the times they were computed from
    // and the shares (per mille).
    int32_t cpuCountdown = 0;
    // The three previous values are replaced together, so that both shares are taken over the same
    // span.
    uint64_t cpuPreviousNow = 0;
    uint64_t cpuPreviousKernel = 0;
    uint64_t cpuPreviousUser = 0;
    int32_t cpuKernelShare = 0;
    int32_t cpuUserShare = 0;
};

ReportState& Report()
{
    static ReportState state;
    return state;
}

// The choice is made anew on each call, so a timer index has a meaning only for the table it was
// found in.
CTimerTable& ReportTable()
{
    CTimerTable* table = Report().sources.table;
    return table != nullptr ? *table : CTimerTable::Instance();
}

// False means that the numbers could not be read; the caller then leaves out the memory lines.
bool ReportMemory(platform::ProcessMemory& memory)
{
    auto* read = Report().sources.memory;
    return read != nullptr ? read(memory) : platform::ReadProcessMemory(memory);
}

bool ReportTimes(platform::ProcessTimes& times)
{
    auto* read = Report().sources.times;
    return read != nullptr ? read(times) : platform::ReadProcessTimes(times);
}

// Compares without regard to letter case. The texts are equal only when they end together, so
// "Draw" does not match "DrawAll". Neither may be null.
bool ReportEqualNames(const CStr& a, const char* b)
{
    const char* p = a.c_str();
    for (;; ++p, ++b)
    {
        // The cast to unsigned char is needed because tolower is undefined for the negative values
        // a plain char can hold.
        const int ca = std::tolower(static_cast<unsigned char>(*p));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

const char* ReportSkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Text up to the next comma, at most MaxReportField characters; the comma is consumed.
bool ReportReadField(const char*& p, std::string& field)
{
    // Only leading blanks are dropped, so a blank before the comma stays part of the field. A
    // field of 63 characters passes and one of 64 fails.
    p = ReportSkipBlanks(p);
    const char* comma = std::strchr(p, ',');
    if (comma == nullptr || static_cast<size_t>(comma - p) > MaxReportField)
        return false;
    field.assign(p, static_cast<size_t>(comma - p));
    p = comma + 1;
    return true;
}

// A decimal number with an optional sign, bounded so that it cannot overflow.
bool ReportReadNumber(const char*& p, int32_t& value)
{
    p = ReportSkipBlanks(p);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    int64_t number = 0;
    while (*p >= '0' && *p <= '9')
    {
        number = number * 10 + (*p++ - '0');
        // Tested after every digit, so the sum never grows past 10000009 however long the text is:
        // 1000000 passes, 1000001 fails.
        if (number > 1000000)
            return false;
    }
    value = static_cast<int32_t>(negative ? -number : number);
    return true;
}

void ReportPrint(int32_t column, int32_t row, const CStr& text)
{
    CDebugScreen::PutTextAt(column, row, std::string_view(text.c_str(), static_cast<size_t>(text.GetLength())));
}

// The clock is measured at the first need. If that leaves 0, the answer is 1, which keeps the
// division in WatchedTimerLine defined.
double ReportClockKHz()
{
    if (CpuClockKHz == 0)
        MeasureCpuClock();
    return CpuClockKHz != 0 ? static_cast<double>(CpuClockKHz) : 1.0;
}

// The line of one watched timer, formatted once: the label is an argument, never part of the format.
CStr WatchedTimerLine(const WatchedTimer& timer, uint64_t cycles, uint64_t parent, const PerformanceReportSettings& s)
{
    // Kilohertz are cycles per millisecond: 6,000,000 cycles at 3,000,000 kHz make 2 ms.
    const double ms = static_cast<double>(cycles) / ReportClockKHz();
    // Without parent time there is no share to give, so the milliseconds are shown whatever the
    // switches say.
    if (parent == 0)
        return StrFormat("%s=(%fms)                 ", timer.label, ms);
    const double share = static_cast<double>(cycles) * 100.0 / static_cast<double>(parent);
    const double highest = timer.highest;
    if (s.maxima != 0 && s.milliseconds != 0)
        return StrFormat("%s=%2.3f%%/%2.3f%%(%.0fms)                ", timer.label, share, highest, ms);
    if (s.milliseconds != 0)
        return StrFormat("%s=%2.3f%%(%.0fms)                ", timer.label, share, ms);
    if (s.maxima != 0)
        return StrFormat("%s=%2.3f%%/%2.3f%%                ", timer.label, share, highest);
    return StrFormat("%s=%2.3f%%                ", timer.label, share);
}

// Prints first and resets afterwards, so the report that starts a new period still shows what had
// gathered before it. The highest share is raised before the line is formatted and so already
// counts the current one.
void ShowWatchedTimers(ReportState& r)
{
    CTimerTable& table = ReportTable();
    table.Tick();
    for (WatchedTimer& timer : r.timers)
    {
        // An index can fall outside the table when the sources were changed after the timer was
        // added. Such a timer is passed over but stays in the list.
        if (timer.index < 0 || timer.index >= table.GetCount())
            continue;
        uint64_t cycles = 0;
        uint64_t parent = 0;
        table.GetTimes(timer.index, cycles, parent);
        if (parent != 0)
        {
            const auto share = static_cast<float>(static_cast<double>(cycles) * 100.0 / static_cast<double>(parent));
            timer.highest = std::max(timer.highest, share);
        }
        ReportPrint(timer.column, timer.row, WatchedTimerLine(timer, cycles, parent, r.settings));
    }
    const int64_t tick = g_nGameTick.load();
    if (r.settings.timerResetPeriod > 0)
    {
        // With a period of 20, ticks 40 to 59 give 2 and tick 60 gives 3, which resets. Testing
        // for any difference also catches a tick that skips several periods or goes back.
        const int64_t index = tick / r.settings.timerResetPeriod;
        if (index != r.timerPeriodIndex)
        {
            r.timerPeriodIndex = index;
            table.Reset(-1);
        }
    }
    if (r.settings.maximaResetPeriod > 0)
    {
        // Counted apart from the accumulators' period, so the maxima outlive many of their resets:
        // with the defaults, 1200 ticks against 20.
        const int64_t index = tick / r.settings.maximaResetPeriod;
        if (index != r.maximaPeriodIndex)
        {
            r.maximaPeriodIndex = index;
            for (WatchedTimer& timer : r.timers)
                timer.highest = 0.0f;
        }
    }
}

// A share of a span of time in per mille; 0 for an empty span.
int32_t ReportPerMille(uint64_t part, uint64_t span)
{
    // Dividing the span first avoids multiplying the part by 1000, which could overflow. A span of
    // 50000 has units of 50, so a part of 12500 is 250 per mille. A span below 1000 has a unit of
    // 0 and gives 0.
    const uint64_t unit = span / 1000;
    return unit != 0 ? static_cast<int32_t>(std::min<uint64_t>(part / unit, INT32_MAX)) : 0;
}

// A failed memory read leaves out only the memory lines. A failed time read ends the method before
// the countdown moves, so that report does not count towards the next sample.
void ShowMemoryAndCpu(ReportState& r)
{
    ReportPrint(ReportColumn, ObjectCountRow, StrFormat("CGeneric count =%d     ", CGeneric::GetInstanceCount()));
    platform::ProcessMemory memory;
    if (ReportMemory(memory))
    {
        // The pool quotas of other systems have no counterpart here: they show 0.
        const std::string lines[10] = {
            "GetProcessMemoryInfo:",
            "WorkingSetSize=              " + FormatReportBytes(memory.residentBytes),
            "PeakWorkingSetSize=          " + FormatReportBytes(memory.peakResidentBytes),
            "PageFaultCount=              " + std::to_string(memory.pageFaults),
            "PagefileUsage=               " + FormatReportBytes(memory.virtualBytes),
            "PeakPagefileUsage=           " + FormatReportBytes(memory.peakVirtualBytes),
            "QuotaPagedPoolUsage=         " + FormatReportBytes(0),
            "PeakQuotaPagedPoolUsage=     " + FormatReportBytes(0),
            "QuotaNonPagedPoolUsage=      " + FormatReportBytes(0),
            "PeakQuotaNonPagedPoolUsage=  " + FormatReportBytes(0),
        };
        for (int32_t i = 0; i < 10; ++i)
            CDebugScreen::PutTextAt(ReportColumn, MemoryFirstRow + i, lines[i] + LineTail);
    }

    platform::ProcessTimes times;
    if (!ReportTimes(times))
        return;
    // An unsigned difference would wrap to a huge span if the clock stood before the creation
    // time, so that case gives 0.
    const uint64_t lifetime = times.now > times.creation ? times.now - times.creation : 0;
    const int32_t averageKernel = ReportPerMille(times.kernel, lifetime);
    const int32_t averageUser = ReportPerMille(times.user, lifetime);
    if (r.cpuCountdown <= 0)
    {
        // Set again even when the span proves too short. The old shares then stand for another 51
        // reports, and since the previous times are kept too, the next span reaches back to the
        // last sample taken.
        r.cpuCountdown = CpuSampleCalls;
        // The min here and in the two shares below turns a counter that went back into a
        // difference of 0 instead of an unsigned wrap.
        const uint64_t span = times.now - std::min(times.now, r.cpuPreviousNow);
        if (span >= CpuSampleMinimum)
        {
            r.cpuKernelShare = ReportPerMille(times.kernel - std::min(times.kernel, r.cpuPreviousKernel), span);
            r.cpuUserShare = ReportPerMille(times.user - std::min(times.user, r.cpuPreviousUser), span);
            r.cpuPreviousNow = times.now;
            r.cpuPreviousKernel = times.kernel;
            r.cpuPreviousUser = times.user;
        }
    }
    --r.cpuCountdown;
    CDebugScreen::PutTextAt(ReportColumn, CpuFirstRow, std::string("CPU:") + LineTail);
    CDebugScreen::PutTextAt(ReportColumn, CpuFirstRow + 1,
                            "Average CPU usage=  " + FormatReportPerMille(averageUser) + "% User + " +
                                FormatReportPerMille(averageKernel) + "% Kernel" + LineTail);
    CDebugScreen::PutTextAt(ReportColumn, CpuFirstRow + 2,
                            "Current CPU usage=  " + FormatReportPerMille(r.cpuUserShare) + "% User + " +
                                FormatReportPerMille(r.cpuKernelShare) + "% Kernel" + LineTail);
}

void ShowFrameStatistics()
{
    CGraphQuads& quads = CGraphQuads::Instance();
    const int32_t simulated = ParticlesSimulatedCount();
    const int32_t drawn = ParticlesDrawnCount();
    // The particles drawn are the ones on the screen; the particle objects keep no running total of their own.
    ReportPrint(StatisticsColumn, StatisticsRow,
                StrFormat("PE: sim=%4d    onscene=%4d    draw=%4d    cnt=%d    pVert=%d,    iVert=%d            ",
                          simulated, drawn, drawn, simulated, static_cast<int32_t>(quads.GetVerticesDrawn()),
                          static_cast<int32_t>(quads.GetIndicesDrawn())));
    // Zeroed only after printing, so the next report counts what is drawn from here on.
    quads.ResetDrawnCounters();
    // The accessor gives a reference, so this writes the shared counter. It happens only in a
    // pause; otherwise the count is left as it is.
    if (IsGamePaused() != 0)
        ParticlesSimulatedCount() = 0;
}

} // namespace

PerformanceReportSettings& GetPerformanceReportSettings()
{
    return Report().settings;
}

// This is the live list, not a copy: adding or removing a timer can invalidate references into it.
std::vector<WatchedTimer>& WatchedTimers()
{
    return Report().timers;
}

// Timers already watched keep the index found in the earlier table and are not looked up again, so
// they have to be added anew after a change of table.
void SetPerformanceReportSources(const PerformanceReportSources& sources)
{
    Report().sources = sources;
}

void ResetPerformanceReport()
{
    // Assigning in place keeps the object's address, so console variables registered earlier still
    // point to the live settings.
    Report() = ReportState{};
}

// Reads into locals and hands them over after the last check, so a failed line leaves the caller's
// values untouched. "Draw,Time ,3,4" gives the name "Draw", the label "Time " with its blank,
// column 3 and row 4.
bool ReadWatchedTimerLine(const char* text, std::string& name, std::string& label, int32_t& column, int32_t& row)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    std::string readName;
    std::string readLabel;
    int32_t readColumn = 0;
    int32_t readRow = 0;
    if (!ReportReadField(p, readName) || readName.empty() || !ReportReadField(p, readLabel) ||
        !ReportReadNumber(p, readColumn))
        return false;
    // ReportReadNumber stops at the first character that is no digit, so the comma after the
    // column is taken here, with blanks allowed before it.
    p = ReportSkipBlanks(p);
    if (*p != ',')
        return false;
    ++p;
    if (!ReportReadNumber(p, readRow))
        return false;
    if (readColumn < 0 || readColumn >= CDebugScreen::Columns || readRow < 0 || readRow >= CDebugScreen::Rows)
        return false;
    name = std::move(readName);
    label = std::move(readLabel);
    column = readColumn;
    row = readRow;
    return true;
}

int32_t ReportAddTimer(const char* text)
{
    std::string name;
    std::string label;
    int32_t column = 0;
    int32_t row = 0;
    if (!ReadWatchedTimerLine(text, name, label, column, row))
        return 0;
    const int32_t index = ReportTable().Find(name.c_str());
    if (index < 0)
        return 0;
    WatchedTimer timer;
    timer.name = name.c_str();
    timer.label = label.c_str();
    timer.index = index;
    timer.column = column;
    timer.row = row;
    // No check for duplicates: a timer added twice gets two entries, which can stand at different
    // places under different labels.
    Report().timers.push_back(timer);
    return 1;
}

int32_t ReportRemoveTimer(const char* text)
{
    std::vector<WatchedTimer>& timers = Report().timers;
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "*") == 0)
    {
        timers.clear();
        return 1;
    }
    // The text is not trimmed, so surrounding blanks make it a different name. With duplicates,
    // each call drops the earliest one left.
    const auto found = std::find_if(timers.begin(), timers.end(),
                                    [text](const WatchedTimer& timer) { return ReportEqualNames(timer.name, text); });
    if (found == timers.end())
        return 0;
    timers.erase(found);
    return 1;
}

// The remembered period numbers stay, so the next automatic reset comes at its usual tick, not a
// full period from here.
int32_t ReportResetTimers()
{
    ReportTable().Reset(-1);
    for (WatchedTimer& timer : Report().timers)
        timer.highest = 0.0f;
    return 1;
}

std::string FormatReportBytes(uint64_t bytes)
{
    if (bytes <= 1024)
        return std::to_string(bytes) + "B";
    // Both limits belong to the smaller unit: 1024 bytes show as "1024B" and 1,024,000 as
    // "1000kB". Fractions of a kB are cut off, so 2047 bytes are "1kB".
    if (bytes < 1024001)
        return std::to_string(bytes / 1024) + "kB";
    // The fraction is the kB count modulo 1000, padded to three digits. 2,068,480 bytes are 2020
    // kB and give "2.020MB"; without the padding it would read "2.20MB".
    const uint64_t thousandths = (bytes / 1024) % 1000;
    std::string fraction = std::to_string(thousandths);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(bytes / 1024000) + "." + fraction + "MB";
}

std::string FormatReportPerMille(int32_t perMille)
{
    const int32_t p = std::max(perMille, 0);
    // A per-mille value has one decimal as a percentage, so the second is a fixed 0: 5 gives
    // "0.50". For 100 the hundredths are 0 and the longer ".0" makes it "10.00".
    const int32_t hundredths = (p % 10) * 10;
    return std::to_string(p / 10) + (hundredths < 10 ? ".0" : ".") + std::to_string(hundredths);
}

// A part that is switched off does not run at all, so its maxima, period numbers and processor
// samples stand still until it is switched on again.
void ShowPerformanceReport()
{
    ReportState& r = Report();
    if (r.settings.timers != 0)
        ShowWatchedTimers(r);
    if (r.settings.memory != 0)
        ShowMemoryAndCpu(r);
    if (r.settings.frameStatistics != 0)
        ShowFrameStatistics();
}

void RegisterPerformanceReportConsoleEntries()
{
    PerformanceReportSettings& s = GetPerformanceReportSettings();
    // A further integer switch needs a setting, a console name and a row here; the loop below
    // registers it.
    const struct
    {
        const char* name;
        int32_t* target;
        const char* help;
    } switches[] = {
        {ConsoleNames::GraphReport, &s.timers, "1: the watched timers are shown on the debug screen."},
        {ConsoleNames::GraphReportMilliseconds, &s.milliseconds, "1: the watched timers show their milliseconds."},
        {ConsoleNames::GraphReportMaxima, &s.maxima, "1: the watched timers show their highest share."},
        {ConsoleNames::GraphReportResetPeriod, &s.timerResetPeriod,
         "Game ticks between resets of the profiler's accumulators while the report runs (0: never)."},
        {ConsoleNames::GraphReportMaximaPeriod, &s.maximaResetPeriod,
         "Game ticks between resets of the highest shares (0: never)."},
        {ConsoleNames::GraphReportMemory, &s.memory, "1: the object count, memory and processor use are shown."},
        {ConsoleNames::GraphReportFrameStatistics, &s.frameStatistics,
         "1: the frame's particle and vertex counts are shown."},
    };
    for (const auto& entry : switches)
    {
        CConsoleVar var;
        var.InitInt(entry.name, entry.target).SetHelp(entry.help);
        RegisterConsoleVar(var);
    }
    CConsoleVar add;
    add.InitCommandRetIntStr(ConsoleNames::GraphReportTimer, &ReportAddTimer)
        .SetHelp("Watches a profiling timer: NAME,LABEL,COLUMN,ROW (1, or 0 for a timer the profiler does not know).");
    RegisterConsoleVar(add);
    CConsoleVar remove;
    remove.InitCommandRetIntStr(ConsoleNames::GraphReportRemoveTimer, &ReportRemoveTimer)
        .SetHelp("Stops watching a timer by name; * stops watching all.");
    RegisterConsoleVar(remove);
    CConsoleVar reset;
    reset.InitCommandRetInt(ConsoleNames::GraphReportResetTimers, &ReportResetTimers)
        .SetHelp("Zeroes the profiler's accumulators and the highest shares.");
    RegisterConsoleVar(reset);
}
