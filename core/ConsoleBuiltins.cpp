/*
 * Registers the console's built-in commands and the debug quiet switch, and holds the callbacks
 * that carry the commands out. Registration works on the console passed in, while the callbacks
 * fetch the process's console themselves and do nothing when there is none. The two commands on
 * scheduled lines share ParseTickRange, so they accept the same ranges.
 */
#include "core/ConsoleBuiltins.h"

#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/DebugPrint.h"

#include <climits>

namespace
{

// Reads "from,to" (both optional) into an unsigned range; false for a malformed or reversed range.
bool ParseTickRange(const char* text, uint32_t& from, uint32_t& to)
{
    // The defaults span every non-negative int32_t, so a missing bound is open; "100,50" is
    // refused as reversed, as is text left over after the numbers.
    int32_t values[2] = {0, INT_MAX};
    const char* stop = ParseIntList(text, 2, values);
    if (*stop != '\0' || values[0] < 0 || values[1] < values[0])
        return false;
    from = static_cast<uint32_t>(values[0]);
    to = static_cast<uint32_t>(values[1]);
    return true;
}

int32_t AddBuiltin(CConsole& console, const CConsoleVar& entry)
{
    // A name already present keeps its entry and adds 0, so registering twice on one console
    // answers 0 the second time.
    if (console.FindEntry(entry.GetName().c_str()) >= 0)
        return 0;
    return console.AddEntry(entry);
}

} // namespace

int32_t RegisterConsoleBuiltins(CConsole& console)
{
    int32_t added = 0;
    added += AddBuiltin(console,
                        CConsoleVar().InitCommandStr(ConsoleNames::ListCommands, ConsoleListCommands).SetDefault(""));
    added += AddBuiltin(console, CConsoleVar()
                                     .InitCommandRetIntStr(ConsoleNames::ListScheduled, ConsoleListScheduled)
                                     .SetDefault("")
                                     .AllowInScripts());
    added += AddBuiltin(console, CConsoleVar()
                                     .InitCommandRetIntStr(ConsoleNames::RemoveScheduled, ConsoleRemoveScheduled)
                                     .SetDefault("")
                                     .AllowInScripts());
    added += AddBuiltin(console, CConsoleVar()
                                     .InitInt(ConsoleNames::DebugQuiet, &DebugPrintQuiet)
                                     .SetHelp("Not 0: debug output lines are not written."));
    // The 4 must follow the number of AddBuiltin calls above.
    return added == 4 ? 1 : 0;
}

void ConsoleListCommands(const char* pattern)
{
    CConsole* console = CConsole::GetInstance();
    if (console == nullptr)
        return;
    int32_t count = console->GetEntryCount();
    if (pattern[0] == '\0')
    {
        for (int32_t i = 0; i < count; ++i)
            console->GetEntry(i).Describe(*console);
        return;
    }
    // Matches are counted first because the heading must precede the entries and is printed only
    // for two or more; WildcardCompare answers 0 for a match.
    int32_t matches = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (WildcardCompare(pattern, console->GetEntry(i).GetName().c_str()) == 0)
            ++matches;
    }
    if (matches > 1)
        console->Print("Possible commands are:\n");
    for (int32_t i = 0; i < count; ++i)
    {
        if (WildcardCompare(pattern, console->GetEntry(i).GetName().c_str()) == 0)
            console->GetEntry(i).Describe(*console);
    }
}

int32_t ConsoleListScheduled(const char* range)
{
    CConsole* console = CConsole::GetInstance();
    uint32_t from = 0;
    uint32_t to = 0;
    if (console == nullptr || !ParseTickRange(range, from, to))
        return 0;
    const CConsoleSchedule& schedule = console->GetSchedule();
    for (int32_t i = 0; i < schedule.GetCount(); ++i)
    {
        const CConsoleTimedCommand& line = schedule.Get(i);
        // Both ends count: "10,20" lists ticks 10 and 20. Lines past INT_MAX are never listed, as
        // to can't exceed it.
        if (line.tick >= from && line.tick <= to)
            console->Print("%i %i %i: %s\n", static_cast<int32_t>(line.tick), line.interval, line.count,
                           line.text.c_str());
    }
    return 1;
}

int32_t ConsoleRemoveScheduled(const char* range)
{
    CConsole* console = CConsole::GetInstance();
    uint32_t from = 0;
    uint32_t to = 0;
    if (console == nullptr || !ParseTickRange(range, from, to))
        return 0;
    // The answer is 1 for any valid range, whether or not a line was scheduled in it.
    console->GetSchedule().RemoveRange(from, to);
    return 1;
}
