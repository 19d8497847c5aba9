/*
 * Queues console lines written as tick,interval,count:command and checks at which ticks the
 * commands really run. The test commands append the current tick and their text to s_runs; the
 * tests move the clock with RunScheduled, then look at that list, the printed output and what is
 * still queued. The commands are plain functions without access to the fixture, so they reach the
 * console through s_console, which SetUp must set before a line runs.
 */
#include "core/CConsoleSchedule.h"

#include "core/ConsoleBuiltins.h"
#include "tests/core/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Which line ran at which tick.
std::vector<std::pair<uint32_t, std::string>> s_runs;
CConsole* s_console = nullptr;

int32_t Mark(const char* text)
{
    s_runs.emplace_back(s_console->GetSchedule().GetNow(), text);
    return 1;
}

// Runs once and queues itself again for the tick that is running.
int32_t Again(const char* text)
{
    s_runs.emplace_back(s_console->GetSchedule().GetNow(), text);
    return s_console->ExecuteLine("+0:Again loop", 0, 0);
}

class Scheduler : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // The list outlives each fixture, so without this the runs of an earlier test would be
        // counted.
        s_runs.clear();
        s_console = &console;
        RegisterConsoleBuiltins(console);
        console.AddEntry(CConsoleVar().InitCommandRetIntStr("Mark", Mark));
        console.AddEntry(CConsoleVar().InitCommandRetIntStr("Again", Again));
    }

    // Runs the clock tick by tick up to and including last.
    void RunUntil(uint32_t last)
    {
        // RunScheduled(-1) moves the clock on by one tick. Stepping matters because a direct jump
        // drops the lines it passes over.
        while (console.GetSchedule().GetNow() < last)
            console.RunScheduled(-1);
    }
    std::vector<uint32_t> TicksOf(const std::string& text) const
    {
        std::vector<uint32_t> ticks;
        for (const auto& run : s_runs)
        {
            if (run.second == text)
                ticks.push_back(run.first);
        }
        return ticks;
    }
};

} // namespace

TEST_F(Scheduler, RelativeAndChainedTicks)
{
    // A tick given outright becomes the current one, so the relative times below count from 100.
    console.RunScheduled(100);
    EXPECT_EQ(console.ExecuteLine("+5:Mark a", 0, 1), 1);
    // Two plus signs count from the line queued before, not from the clock: 105 + 3 = 108.
    EXPECT_EQ(console.ExecuteLine("++3:Mark b", 0, 1), 1);
    // Tick 50 is already past at 100, so the line is refused, while 100 itself is still accepted
    // below.
    EXPECT_EQ(console.ExecuteLine("50:Mark c", 0, 1), 0);
    EXPECT_EQ(TakeOutput(), "It's too late\n");
    EXPECT_EQ(console.ExecuteLine("100:Mark now", 0, 0), 1);
    RunUntil(120);
    EXPECT_EQ(TicksOf("a"), std::vector<uint32_t>{105});
    EXPECT_EQ(TicksOf("b"), std::vector<uint32_t>{108});
    EXPECT_TRUE(TicksOf("c").empty());
    // Queued for the current tick after it ran: the clock never meets it again, so it is dropped.
    EXPECT_TRUE(TicksOf("now").empty());
    EXPECT_EQ(console.GetSchedule().GetCount(), 0);
}

TEST_F(Scheduler, RepeatsByIntervalAndCount)
{
    struct Case
    {
        const char* line;
        std::vector<uint32_t> ticks;
        int32_t leftQueued;
    };
    // Without a count the line repeats without end, so one entry stays queued. With an interval of
    // 0, or an empty one, it runs once whatever the count says. Numbers may be hexadecimal: 0x0a
    // is 10.
    const Case cases[] = {
        {"+10,10,3:Mark x", {10, 20, 30}, 0}, {"+10,10:Mark x", {10, 20, 30, 40, 50, 60}, 1},
        {"+10,0,5:Mark x", {10}, 0},          {"+10,5,1:Mark x", {10}, 0},
        {"+0x0a,,2:Mark x", {10}, 0},
    };
    for (const Case& c : cases)
    {
        s_runs.clear();
        // The endless repeat of the second case would otherwise add runs of x to the later ones.
        // The clock is not reset, so ticks are compared relative to start.
        console.GetSchedule().Clear();
        uint32_t start = console.GetSchedule().GetNow();
        ASSERT_EQ(console.ExecuteLine(c.line, 0, 0), 1) << c.line;
        RunUntil(start + 60);
        std::vector<uint32_t> relative;
        for (uint32_t tick : TicksOf("x"))
            relative.push_back(tick - start);
        EXPECT_EQ(relative, c.ticks) << c.line;
        EXPECT_EQ(console.GetSchedule().GetCount(), c.leftQueued) << c.line;
    }
}

TEST_F(Scheduler, EqualTicksRunInQueueingOrder)
{
    console.ExecuteLine("7:Mark first", 0, 0);
    console.ExecuteLine("9:Mark late", 0, 0);
    console.ExecuteLine("7:Mark second", 0, 0);
    // Two lines run and the result is still 1, so it tells that something was due and is no count.
    EXPECT_EQ(console.RunScheduled(7), 1);
    ASSERT_EQ(s_runs.size(), 2u);
    EXPECT_EQ(s_runs[0].second, "first");
    EXPECT_EQ(s_runs[1].second, "second");
    EXPECT_EQ(console.RunScheduled(8), 0);
    // The clock jumps past a line: it is dropped without running.
    EXPECT_EQ(console.RunScheduled(20), 1);
    EXPECT_EQ(s_runs.size(), 2u);
}

TEST_F(Scheduler, MalformedTimesAreRefusedSilently)
{
    for (const char* line : {"+a:Mark x", "+-5:Mark x", "+5 6:Mark x", "1,2,3,4:Mark x", "+++5:Mark x"})
    {
        EXPECT_EQ(console.ExecuteLine(line, 0, 1), 0) << line;
        // Unlike a time that has passed, a malformed one prints nothing even with echo on.
        EXPECT_EQ(TakeOutput(), "") << line;
    }
    EXPECT_EQ(console.GetSchedule().GetCount(), 0);
}

TEST_F(Scheduler, ListAndRemoveCommands)
{
    console.ExecuteLine("10:Mark a", 0, 0);
    console.ExecuteLine("20,5,2:Mark b", 0, 0);
    // Lies beyond the range the list and remove commands cover when given no bounds, so this line
    // is neither listed nor removed below.
    console.QueueTimed(4000000000u, 0, 0, 0, "Mark c");

    EXPECT_EQ(ConsoleListScheduled(""), 1);
    EXPECT_EQ(TakeOutput(), "10 0 0: Mark a\n20 5 2: Mark b\n");
    // A single number is the lower bound, so the line at 10 is left out. A pair gives lower and
    // upper bound, and a reversed pair is refused.
    EXPECT_EQ(ConsoleListScheduled("15"), 1);
    EXPECT_EQ(TakeOutput(), "20 5 2: Mark b\n");
    EXPECT_EQ(ConsoleListScheduled("20,10"), 0);
    EXPECT_EQ(ConsoleListScheduled("x"), 0);
    EXPECT_EQ(TakeOutput(), "");

    EXPECT_EQ(console.ExecuteLine("Console.RemoveScheduled 0,15", 0, 0), 1);
    EXPECT_EQ(console.GetSchedule().GetCount(), 2);
    EXPECT_EQ(ConsoleRemoveScheduled(""), 1);
    ASSERT_EQ(console.GetSchedule().GetCount(), 1);
    EXPECT_EQ(console.GetSchedule().Get(0).tick, 4000000000u);
}

TEST_F(Scheduler, LineThatRemovesItselfFinishesItsRun)
{
    // Due at every tick, and without bounds the command removes its own entry while that entry's
    // line is being run.
    console.ExecuteLine("+1,1:Console.RemoveScheduled", 0, 0);
    console.ExecuteLine("+1:Mark after", 0, 0);
    console.RunScheduled(-1);
    // The removal took the repeat and the line queued behind it; nothing is left to run.
    EXPECT_EQ(console.GetSchedule().GetCount(), 0);
    EXPECT_TRUE(s_runs.empty());
}

TEST_F(Scheduler, LineThatQueuesItselfForTheSameTickCannotHoldTheTickForever)
{
    console.RunScheduled(10);
    console.ExecuteLine("+1:Again loop", 0, 0);
    EXPECT_EQ(console.RunScheduled(-1), 1);
    EXPECT_EQ(TicksOf("loop").size(), static_cast<size_t>(CConsole::MaxScheduledLinesPerTick));
    // The line it queued last waits for the next tick instead of being lost.
    ASSERT_EQ(console.GetSchedule().GetCount(), 1);
    // The line asked for tick 11, and reaching the limit for one tick moved it to 12.
    EXPECT_EQ(console.GetSchedule().Get(0).tick, 12u);
}

TEST_F(Scheduler, TheQueueHasABound)
{
    // A line that queues two more each time it runs would double the queue every tick.
    for (int32_t i = 0; i < CConsole::MaxScheduledLines; ++i)
        ASSERT_EQ(console.QueueTimed(100, 0, 0, 0, "Mark x"), 1);
    TakeOutput();
    EXPECT_EQ(console.ExecuteLine("+5:Mark y", 0, 0), 0);
    // The refusal is printed although echo is off, and the full queue stays as it was.
    EXPECT_EQ(TakeOutput(), "Too many scheduled lines: Mark y is refused\n");
    EXPECT_EQ(console.GetSchedule().GetCount(), CConsole::MaxScheduledLines);
}

namespace
{

// Whether each line of "Origin" ran as a line of a script or the schedule.
std::vector<std::pair<std::string, bool>> s_origins;

int32_t Origin(const char* text)
{
    s_origins.emplace_back(text, s_console->RunsScriptLine());
    return 1;
}

} // namespace

TEST_F(Scheduler, LinesOfScriptsAndTheScheduleAreToldFromTypedOnes)
{
    s_origins.clear();
    console.AddEntry(CConsoleVar().InitCommandRetIntStr("Origin", Origin));
    files["lines.con"] = "Origin script\n+2:Origin scheduled\n";
    EXPECT_EQ(console.ExecuteLine("Origin typed", 1, 0), 1);
    EXPECT_EQ(console.ExecuteLine("@lines.con", 1, 0), 1);
    // The script has ended by the time its scheduled line runs, yet that line still must not count
    // as typed.
    RunUntil(5);
    const std::vector<std::pair<std::string, bool>> expected = {{"typed", false}, {"script", true}, {"scheduled", true}};
    EXPECT_EQ(s_origins, expected);
    EXPECT_FALSE(console.RunsScriptLine());
}
