/*
 * Checks the performance report from its text input to the characters it leaves on the debug
 * screen. A line with timer name, label, column and row becomes a watched timer;
 * ShowPerformanceReport then turns the cycles of that timer and its parent into a share and writes
 * it at that cell, where the tests read it back. The fixture's two counters, the global clock rate
 * and the game tick are the shared state, so tests set them before each report. Memory and
 * processor figures come through functions placed in the report's sources, which lets fixed
 * numbers replace those of the running process.
 */
#include "graphics/frame/PerformanceReport.h"

#include "app/state/GameFlowValues.h"
#include "core/CCycleCounter.h"
#include "core/CTimerTable.h"
#include "graphics/CDebugScreen.h"
#include "platform/ProcessStats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{

// A profiler of its own with a parent and a child timer, a fixed clock rate, the game tick and an empty debug screen;
// everything is put back afterwards.
class PerformanceReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedClock = CpuClockKHz;
        savedTick = g_nGameTick.load();
        CpuClockKHz = 1000;
        // A report at tick 0 triggers no periodic reset, so counters keep their values in tests
        // that leave the tick alone.
        g_nGameTick = 0;
        table->Init();
        // The table gets the addresses of the counters, so a test sets a timer by writing the
        // field, and a reset by the report shows up in the same field.
        table->Register("ReportParent", &parent);
        table->RegisterWithParent("ReportChild", &child, &parent);
        ResetPerformanceReport();
        PerformanceReportSources sources;
        sources.table = table.get();
        SetPerformanceReportSources(sources);
        CDebugScreen::Clear();
    }
    void TearDown() override
    {
        ResetPerformanceReport();
        CDebugScreen::Clear();
        CpuClockKHz = savedClock;
        g_nGameTick = savedTick;
    }

    static std::string Trimmed(int32_t column, int32_t row)
    {
        std::string text = CDebugScreen::GetText(column, row, 80);
        // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
        // erased and an empty string comes back.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    std::unique_ptr<CTimerTable> table = std::make_unique<CTimerTable>();
    uint64_t parent = 0;
    uint64_t child = 0;
    uint32_t savedClock = 0;
    uint32_t savedTick = 0;
};

TEST_F(PerformanceReport, TimerLinesBySwitches)
{
    struct Case
    {
        uint64_t parentCycles;
        int32_t milliseconds;
        int32_t maxima;
        const char* label;
        const char* line;
    };
    // 5000 cycles at 1000 kHz are 5 ms; a parent that has not run gives only the milliseconds. A "%" in a label is
    // text, not a directive.
    const Case cases[] = {
        {20000, 1, 1, "Draw", "Draw=25.000%/25.000%(5ms)"}, {20000, 1, 0, "Draw", "Draw=25.000%(5ms)"},
        {20000, 0, 1, "Draw", "Draw=25.000%/25.000%"},      {20000, 0, 0, "50%", "50%=25.000%"},
        {20000, 0, 0, "%s%n%d", "%s%n%d=25.000%"},          {0, 1, 1, "Draw", "Draw=(5.000000ms)"},
    };
    for (const Case& c : cases)
    {
        // Each case starts over, so that neither the watched timer nor the highest share of the
        // case before reaches this one.
        ResetPerformanceReport();
        PerformanceReportSources sources;
        sources.table = table.get();
        SetPerformanceReportSources(sources);
        CDebugScreen::Clear();
        PerformanceReportSettings& s = GetPerformanceReportSettings();
        s.timers = 1;
        s.milliseconds = c.milliseconds;
        s.maxima = c.maxima;
        // The name is in lower case although the timer was registered as ReportChild, and blanks
        // stand before the numbers; both must be accepted.
        ASSERT_EQ(ReportAddTimer((std::string("reportchild,") + c.label + ", 3, 7").c_str()), 1);
        // With 20000 cycles in the parent and 5000 in the child the share is 5000 / 20000 = 25 %.
        parent = c.parentCycles;
        child = 5000;
        ShowPerformanceReport();
        EXPECT_EQ(Trimmed(3, 7), c.line) << c.label << " " << c.parentCycles;
    }
}

TEST_F(PerformanceReport, HighestShareHoldsUntilReset)
{
    GetPerformanceReportSettings().timers = 1;
    ASSERT_EQ(ReportAddTimer("ReportChild,T,0,1"), 1);
    parent = 1000;
    child = 500;
    ShowPerformanceReport();
    parent = 1000;
    child = 100;
    ShowPerformanceReport();
    // The first report saw 500 / 1000 = 50 % and the second 100 / 1000 = 10 %, so the current
    // share falls while the highest one stays.
    EXPECT_EQ(Trimmed(0, 1), "T=10.000%/50.000%");
    EXPECT_EQ(ReportResetTimers(), 1);
    // The reset reaches the parent's counter too, although only the child is being watched.
    EXPECT_EQ(parent, 0u);
    EXPECT_EQ(WatchedTimers()[0].highest, 0.0f);
}

TEST_F(PerformanceReport, AddAndRemoveWatchedTimers)
{
    EXPECT_EQ(ReportAddTimer("NoSuchTimer,x,0,0"), 0);
    EXPECT_EQ(ReportAddTimer("ReportChild,a,0,0"), 1);
    EXPECT_EQ(ReportAddTimer("REPORTPARENT,b,0,1"), 1);
    // The same timer may be watched more than once, each record with its own label and cell.
    EXPECT_EQ(ReportAddTimer("ReportChild,c,0,2"), 1);
    ASSERT_EQ(WatchedTimers().size(), 3u);
    EXPECT_EQ(WatchedTimers()[1].index, table->Find("ReportParent"));

    // An unknown name answers 0 and changes nothing; a name drops the first record of that name, in any case.
    EXPECT_EQ(ReportRemoveTimer("Unknown"), 0);
    EXPECT_EQ(WatchedTimers().size(), 3u);
    // Two records carry this name, a and c. Only a goes, and the others keep their order.
    EXPECT_EQ(ReportRemoveTimer("reportchild"), 1);
    ASSERT_EQ(WatchedTimers().size(), 2u);
    EXPECT_STREQ(WatchedTimers()[0].label.c_str(), "b");
    EXPECT_STREQ(WatchedTimers()[1].label.c_str(), "c");
    // A star removes the records that are left, whatever their names.
    EXPECT_EQ(ReportRemoveTimer("*"), 1);
    EXPECT_TRUE(WatchedTimers().empty());
}

TEST_F(PerformanceReport, TimerLineFields)
{
    // Exactly the longest field that is accepted; the cases add one character to it to get a
    // refusal. The table below keeps a pointer into this string, so it must outlive the table.
    const std::string longest(MaxReportField, 'n');
    struct Case
    {
        std::string text;
        bool read;
        const char* name;
        const char* label;
        int32_t column;
        int32_t row;
    };
    // Blanks before a field are skipped, but those after a label are kept. A label may be empty, a
    // name may not. Column 256 and row 192 are the first values past the end, and a number too
    // large for 32 bits is refused rather than wrapped.
    const Case cases[] = {
        {"Name,Label,10,20", true, "Name", "Label", 10, 20},
        {"  Name,  Two words , 10 ,  20", true, "Name", "Two words ", 10, 20},
        {"Name,,0,0", true, "Name", "", 0, 0},
        {longest + ",x,1,2", true, longest.c_str(), "x", 1, 2},
        {longest + "n,x,1,2", false, "", "", 0, 0},
        {"Name," + longest + "l,1,2", false, "", "", 0, 0},
        {",Label,1,2", false, "", "", 0, 0},
        {"Name,Label,1", false, "", "", 0, 0},
        {"Name,Label,1 2", false, "", "", 0, 0},
        {"Name,Label,x,2", false, "", "", 0, 0},
        {"Name,Label,256,0", false, "", "", 0, 0},
        {"Name,Label,0,192", false, "", "", 0, 0},
        {"Name,Label,-1,0", false, "", "", 0, 0},
        {"Name,Label,99999999999,0", false, "", "", 0, 0},
        {"", false, "", "", 0, 0},
    };
    for (const Case& c : cases)
    {
        std::string name;
        std::string label;
        // No accepted line can give -5, so a reader that left the column or row unset would be
        // noticed.
        int32_t column = -5;
        int32_t row = -5;
        ASSERT_EQ(ReadWatchedTimerLine(c.text.c_str(), name, label, column, row), c.read) << c.text;
        if (!c.read)
            continue;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
    EXPECT_EQ(ReportAddTimer(nullptr), 0);
    EXPECT_EQ(ReportRemoveTimer(nullptr), 0);
}

TEST_F(PerformanceReport, DefaultPeriodsResetAccumulatorsAndMaxima)
{
    GetPerformanceReportSettings().timers = 1;
    ASSERT_EQ(ReportAddTimer("ReportChild,T,0,0"), 1);
    struct Step
    {
        uint32_t tick;
        bool accumulatorsReset;
        bool maximaReset;
    };
    // The steps build on each other and must stay in order. Accumulators are cleared at 20 and 40,
    // maxima at 1200 and 2400. Tick 1200 clears the accumulators only one tick after 1199 did, so
    // twenty ticks since the last clearing is not the whole rule.
    const Step steps[] = {
        {0, false, false},   {19, false, false}, {20, true, false},    {39, false, false}, {40, true, false},
        {1199, true, false}, {1200, true, true}, {1210, false, false}, {2400, true, true},
    };
    for (const Step& step : steps)
    {
        g_nGameTick = step.tick;
        // Refilled before each report, so a zero afterwards can come only from a reset.
        parent = 1000;
        child = 400;
        // Above the 400 / 1000 = 40 % that the report measures, so without a reset the 90 stays.
        WatchedTimers()[0].highest = 90.0f;
        ShowPerformanceReport();
        EXPECT_EQ(child == 0, step.accumulatorsReset) << step.tick;
        EXPECT_EQ(WatchedTimers()[0].highest == 0.0f, step.maximaReset) << step.tick;
    }
}

TEST_F(PerformanceReport, ByteCountsAndShares)
{
    // Up to 1024 the count stays in bytes, and up to 1024000 it is in whole kB, rounded down.
    // Beyond that an MB is 1000 kB of 1024 bytes: 5000000 / 1024 = 4882 kB, shown as 4.882MB.
    const struct
    {
        uint64_t bytes;
        const char* text;
    } bytes[] = {{0, "0B"},
                 {1000, "1000B"},
                 {1024, "1024B"},
                 {1025, "1kB"},
                 {500000, "488kB"},
                 {1024000, "1000kB"},
                 {1024001, "1.000MB"},
                 {5000000, "4.882MB"},
                 {1075200000, "1050.000MB"}};
    for (const auto& c : bytes)
        EXPECT_EQ(FormatReportBytes(c.bytes), c.text) << c.bytes;
    // Tenths of a percent are shown with two decimals, so 123 becomes 12.30; a negative share is
    // shown as zero.
    const struct
    {
        int32_t perMille;
        const char* text;
    } shares[] = {{0, "0.00"}, {5, "0.50"}, {123, "12.30"}, {1000, "100.00"}, {-4, "0.00"}};
    for (const auto& c : shares)
        EXPECT_EQ(FormatReportPerMille(c.perMille), c.text) << c.perMille;
}

// The sizes are chosen so that the report has to use all three units: MB for the resident sizes,
// kB for the virtual size and plain bytes for its peak.
bool FixedMemory(platform::ProcessMemory& memory)
{
    memory.residentBytes = 5000000;
    memory.peakResidentBytes = 6000000;
    memory.pageFaults = 4321;
    memory.virtualBytes = 500000;
    memory.peakVirtualBytes = 1000;
    return true;
}

// A process that has run 1000 s and, by the calls, used ever more processor time.
platform::ProcessTimes g_times;
// Hands out whatever g_times holds at the moment, so a test moves time on by assigning it between
// two reports.
bool FixedTimes(platform::ProcessTimes& times)
{
    times = g_times;
    return true;
}

bool NoMemory(platform::ProcessMemory&)
{
    return false;
}

TEST_F(PerformanceReport, MemoryAndProcessorLines)
{
    PerformanceReportSources sources;
    sources.table = table.get();
    sources.memory = &FixedMemory;
    sources.times = &FixedTimes;
    SetPerformanceReportSources(sources);
    GetPerformanceReportSettings().memory = 1;
    // 100 ns units: 1000 s of life, 123 s of user time and 50 s in the kernel.
    g_times = {500000000, 1230000000, 0, 10000000000};
    ShowPerformanceReport();
    // Only the start of the line is compared, because this test does not fix the number that
    // follows.
    EXPECT_EQ(Trimmed(30, 5).rfind("CGeneric count =", 0), 0u);
    EXPECT_EQ(Trimmed(30, 6), "GetProcessMemoryInfo:");
    EXPECT_EQ(Trimmed(30, 7), "WorkingSetSize=              4.882MB");
    EXPECT_EQ(Trimmed(30, 8), "PeakWorkingSetSize=          5.859MB");
    EXPECT_EQ(Trimmed(30, 9), "PageFaultCount=              4321");
    EXPECT_EQ(Trimmed(30, 10), "PagefileUsage=               488kB");
    EXPECT_EQ(Trimmed(30, 11), "PeakPagefileUsage=           1000B");
    EXPECT_EQ(Trimmed(30, 15), "PeakQuotaNonPagedPoolUsage=  0B");
    EXPECT_EQ(Trimmed(30, 17), "CPU:");
    EXPECT_EQ(Trimmed(30, 18), "Average CPU usage=  12.30% User + 5.00% Kernel");
    // The first call measures from the start; later ones only every 51st call, over the time since.
    EXPECT_EQ(Trimmed(30, 19), "Current CPU usage=  12.30% User + 5.00% Kernel");
    // Adds 10 s of kernel time and 50 s of user time over a further 100 s, which is 10 % and 50 %
    // for that stretch alone.
    g_times = {500000000 + 100000000, 1230000000 + 500000000, 0, 10000000000 + 1000000000};
    // These 50 calls come after the first report and must still show the old figures; the next
    // one, the 51st, measures again.
    for (int32_t call = 1; call < 51; ++call)
        ShowPerformanceReport();
    EXPECT_EQ(Trimmed(30, 19), "Current CPU usage=  12.30% User + 5.00% Kernel");
    ShowPerformanceReport();
    EXPECT_EQ(Trimmed(30, 19), "Current CPU usage=  50.00% User + 10.00% Kernel");

    // Without memory counters the memory lines are left out; the object count and the processor lines stay.
    CDebugScreen::Clear();
    sources.memory = &NoMemory;
    SetPerformanceReportSources(sources);
    ShowPerformanceReport();
    // The screen was cleared before this report, so the empty row shows that no memory heading was
    // written this time.
    EXPECT_EQ(Trimmed(30, 6), "");
    EXPECT_EQ(Trimmed(30, 5).rfind("CGeneric count =", 0), 0u);
    // The processor lines keep their fixed rows and do not move up into the space of the missing
    // memory lines.
    EXPECT_EQ(Trimmed(30, 17), "CPU:");
}

} // namespace
