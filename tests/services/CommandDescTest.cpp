/*
 * Checks the lookup of command descriptions against sample values, against numbers that have none,
 * and against the table itself. FindCommandDesc has to return a pointer to the entry in the table,
 * or null for an unknown number. The walk over the table and the scan over plain numbers count the
 * same entries from two directions, so a change to the table must keep both totals in step.
 */
#include "ui/services/CommandDesc.h"

#include <gtest/gtest.h>

namespace
{
struct DescCase
{
    int32_t command;
    uint8_t mode;
    uint8_t levels;
    uint8_t argumentKind;
    uint32_t cursor;
    uint8_t placement;
};

TEST(CommandDescTest, DescriptionsOfSampleCommands)
{
    const DescCase cases[] = {
        {7, 2, 3, 7, 3, 0},     {14, 1, 3, 5, 3, 0},    {5, 0, 3, 0, 0, 0},      {21, 0, 3, 1, 0, 0},
        {12, 2, 3, 4, 12, 0},   {25, 0, 3, 14, 0, 0},   {54, 1, 3, 7, 27, 0},    {60, 1, 3, 7, 33, 0},
        {65, 1, 3, 4, 38, 0},   {102, 1, 3, 4, 11, 0},  {107, 1, 1, 7, 17, 0},   {146, 1, 3, 4, 45, 0},
        {186, 6, 3, 14, 49, 0}, {332, 3, 3, 7, 44, 11}, {341, 0, 3, 9, 0, 0},    {347, 0, 1, 9, 0, 0},
        {39, 0, 3, 13, 0, 0},   {36, 0, 3, 11, 0, 0},   {37, 0, 3, 12, 0, 0},    {73, 2, 3, 6, 43, 0},
        {74, 1, 3, 8, 41, 0},   {340, 0, 3, 1, 0, 0},   {225, 0, 3, 0, 0, 0},    {34, 0, 3, 10, 0, 0},
    };
    for (const DescCase& c : cases)
    {
        SCOPED_TRACE(c.command);
        const CommandDesc* desc = FindCommandDesc(c.command);
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->command, static_cast<uint32_t>(c.command));
        EXPECT_EQ(desc->mode, c.mode);
        EXPECT_EQ(desc->levels, c.levels);
        EXPECT_EQ(desc->argumentKind, c.argumentKind);
        EXPECT_EQ(desc->cursor, c.cursor);
        EXPECT_EQ(desc->placement, c.placement);
    }
}

TEST(CommandDescTest, NumbersWithoutDescriptionGiveNull)
{
    // The list covers numbers below the first description, gaps inside the table and numbers past
    // its end, so a lookup that settles for the nearest entry fails.
    for (int32_t command : {-1, 0, 1, 2, 3, 4, 197, 206, 226, 232, 283, 287, 297, 320, 324, 326, 331, 348, 1000})
        EXPECT_EQ(FindCommandDesc(command), nullptr) << command;
}

TEST(CommandDescTest, TableIsSortedAndComplete)
{
    int32_t count = 0;
    for (const CommandDesc* desc = CommandDescTable::Begin(); desc != CommandDescTable::End(); ++desc, ++count)
    {
        if (desc != CommandDescTable::Begin())
        {
            // Strictly rising numbers also rule out duplicates.
            EXPECT_LT((desc - 1)->command, desc->command);
        }
        EXPECT_EQ(FindCommandDesc(static_cast<int32_t>(desc->command)), desc);
    }
    EXPECT_EQ(count, 309);
    // Every number from 5 to 347 outside the gaps has a description.
    int32_t described = 0;
    // If a gap were answered with a neighbour's entry, this count would rise above 309.
    for (int32_t command = 0; command < 400; ++command)
        described += FindCommandDesc(command) != nullptr ? 1 : 0;
    EXPECT_EQ(described, 309);
}
} // namespace
