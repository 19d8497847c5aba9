/*
 * Answers how a command number is issued by looking it up in a table that is complete at compile
 * time. Runs lists ranges of commands that share their settings; BuildTable expands each range to
 * one entry per command and sorts the entries, so the ranges may stand in any order. Two static
 * assertions check the total and the strict order, and an edit of the ranges that breaks either
 * stops the build. Both lookups depend on this order, as FindCommandDesc goes through the binary
 * search of FindCommandDescIndex.
 */
#include "ui/services/CommandDesc.h"

#include <algorithm>
#include <array>

namespace
{
// A run of commands that share a description; the cursor of some runs rises by one with the command.
struct CommandRun
{
    uint32_t first;
    uint32_t last;
    uint8_t mode;
    uint8_t levels;
    uint8_t argumentKind;
    uint32_t cursor;
    bool cursorRises;
    uint8_t placement;
};

// Shortens the entries without a pick: mode 0, both level bits set, no cursor and no placement, so
// only the range and the argument kind have to be given.
constexpr CommandRun Plain(uint32_t first, uint32_t last, uint8_t argumentKind)
{
    return {first, last, 0, 3, argumentKind, 0, false, 0};
}

constexpr CommandRun Runs[] = {
    // Issued at once, no argument.
    Plain(5, 6, 0), Plain(18, 18, 0), Plain(26, 26, 0), Plain(33, 33, 0), Plain(43, 45, 0), Plain(50, 51, 0),
    Plain(66, 66, 0), Plain(68, 68, 0), Plain(70, 71, 0), Plain(110, 111, 0), Plain(113, 113, 0),
    Plain(117, 126, 0), Plain(191, 195, 0), Plain(207, 225, 0), Plain(233, 282, 0), Plain(288, 296, 0),
    Plain(298, 319, 0), Plain(325, 325, 0), Plain(334, 339, 0),
    // Issued at once with the byte parameter.
    Plain(15, 17, 1), Plain(19, 23, 1), Plain(46, 46, 1), Plain(75, 99, 1), Plain(103, 105, 1), Plain(112, 112, 1),
    Plain(127, 136, 1), Plain(196, 196, 1), Plain(333, 333, 1), Plain(340, 340, 1),
    // The others.
    {7, 7, 2, 3, 7, 3, false, 0},
    Plain(8, 8, 7), Plain(28, 28, 7), Plain(32, 32, 7), Plain(35, 35, 7),
    {9, 9, 2, 3, 7, 0, false, 0}, {116, 116, 2, 3, 7, 0, false, 0},
    Plain(10, 11, 2), Plain(24, 24, 2), Plain(38, 38, 2), Plain(47, 47, 2),
    {12, 12, 2, 3, 4, 12, false, 0},
    {13, 13, 2, 3, 7, 12, false, 0},
    {14, 14, 1, 3, 5, 3, false, 0},
    Plain(25, 25, 14),
    Plain(27, 27, 4), Plain(42, 42, 4), Plain(106, 106, 4), Plain(109, 109, 4), Plain(114, 115, 4),
    {29, 29, 3, 3, 10, 22, false, 0},
    {30, 30, 3, 3, 10, 23, false, 0},
    {31, 31, 1, 3, 7, 24, false, 0},
    Plain(34, 34, 10),
    Plain(36, 36, 11),
    Plain(37, 37, 12),
    Plain(39, 39, 13), Plain(41, 41, 13), Plain(188, 188, 13), Plain(190, 190, 13),
    Plain(40, 40, 5), Plain(189, 189, 5),
    {48, 48, 1, 3, 4, 7, false, 0},
    {49, 49, 1, 3, 4, 8, false, 0},
    {52, 52, 1, 3, 4, 25, false, 0},
    {53, 54, 1, 3, 7, 26, true, 0},
    {55, 55, 1, 3, 4, 28, false, 0},
    {56, 60, 1, 3, 7, 29, true, 0},
    {61, 61, 3, 3, 7, 34, false, 0},
    {62, 65, 1, 3, 4, 35, true, 0},
    {67, 67, 1, 3, 7, 39, false, 0},
    {69, 69, 1, 3, 4, 40, false, 0},
    {72, 72, 1, 3, 4, 42, false, 0},
    {73, 73, 2, 3, 6, 43, false, 0},
    {74, 74, 1, 3, 8, 41, false, 0},
    {100, 102, 1, 3, 4, 9, true, 0},
    {107, 107, 1, 1, 7, 17, false, 0},
    {108, 108, 1, 3, 4, 18, false, 0},
    {137, 146, 1, 3, 4, 45, false, 0},
    {147, 156, 2, 3, 7, 46, false, 0},
    {157, 166, 4, 3, 14, 47, false, 0},
    {167, 176, 5, 3, 14, 48, false, 0},
    {177, 186, 6, 3, 14, 49, false, 0},
    {187, 187, 1, 3, 4, 50, false, 0},
    {332, 332, 3, 3, 7, 44, false, 11},
    Plain(341, 341, 9),
    {342, 344, 0, 1, 7, 0, false, 0},
    {345, 346, 0, 1, 14, 0, false, 0},
    {347, 347, 0, 1, 9, 0, false, 0},
};

// Adds one to each difference because both ends belong to the run: 117 to 126 counts as 10. A
// newly described command therefore needs CommandDescTable::Count raised with it.
constexpr int32_t CountRuns()
{
    int32_t count = 0;
    for (const CommandRun& run : Runs)
        count += static_cast<int32_t>(run.last - run.first + 1);
    return count;
}

static_assert(CountRuns() == CommandDescTable::Count, "every described command once");

constexpr std::array<CommandDesc, CommandDescTable::Count> BuildTable()
{
    std::array<CommandDesc, CommandDescTable::Count> table{};
    // The next free entry; it goes on from run to run and ends at Count, which the assertion above
    // has already secured.
    size_t used = 0;
    for (const CommandRun& run : Runs)
        for (uint32_t command = run.first; command <= run.last; ++command)
        {
            CommandDesc desc;
            desc.command = command;
            desc.mode = run.mode;
            desc.levels = run.levels;
            desc.argumentKind = run.argumentKind;
            // A rising cursor follows the offset in the run: in the run 56 to 60 with cursor 29,
            // command 58 gets 29 + 2 = 31. Otherwise the commands of the run share one cursor.
            desc.cursor = run.cursorRises ? run.cursor + (command - run.first) : run.cursor;
            desc.placement = run.placement;
            table[used++] = desc;
        }
    // Insertion sort: a constant expression, run once by the compiler.
    for (size_t i = 1; i < table.size(); ++i)
        for (size_t j = i; j > 0 && table[j].command < table[j - 1].command; --j)
        {
            const CommandDesc swap = table[j];
            table[j] = table[j - 1];
            table[j - 1] = swap;
        }
    return table;
}

constexpr bool IsStrictlyAscending(const std::array<CommandDesc, CommandDescTable::Count>& table)
{
    // Equal neighbours fail as well, which is how a command listed in two runs is found; the count
    // alone would miss it if another command were left out.
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i - 1].command >= table[i].command)
            return false;
    return true;
}

constexpr std::array<CommandDesc, CommandDescTable::Count> Table = BuildTable();
static_assert(IsStrictlyAscending(Table), "no command is described twice");
} // namespace

const CommandDesc* CommandDescTable::Begin()
{
    return Table.data();
}

const CommandDesc* CommandDescTable::End()
{
    return Table.data() + Table.size();
}

int32_t FindCommandDescIndex(int32_t command)
{
    // Rejected before the cast, which would turn -1 into 4294967295.
    if (command < 0)
        return -1;
    const uint32_t key = static_cast<uint32_t>(command);
    const CommandDesc* found = std::lower_bound(Table.data(), Table.data() + Table.size(), key,
                                                [](const CommandDesc& desc, uint32_t wanted)
                                                { return desc.command < wanted; });
    // The search stops at the first command not below the key, which need not be the key: 320 has
    // no description and lands on 325, and 348 lands on the end.
    if (found == Table.data() + Table.size() || found->command != key)
        return -1;
    return static_cast<int32_t>(found - Table.data());
}

const CommandDesc* FindCommandDesc(int32_t command)
{
    const int32_t index = FindCommandDescIndex(command);
    return index < 0 ? nullptr : Table.data() + index;
}
