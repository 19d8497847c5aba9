// The merged list of command buttons of the selected objects: one button per command with its state combined,
// separate buttons for a described command's parameters, and the look-up in the command table.
#include "objects/CShortcutList.h"
#include "ui/services/CommandDesc.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using ButtonWords = CCommandButton;

// Buttons made with the command alone share icon and text, so a case differs just where it says
// so.
CCommandButton Button(int32_t command, int32_t parameter = 0, int32_t icon = 5, const char16_t* text = u"Go")
{
    CCommandButton button;
    button.words[ButtonWords::CommandWord] = command;
    button.words[ButtonWords::ParameterWord] = parameter;
    button.words[ButtonWords::IconWord] = icon;
    button.text9 = text;
    return button;
}

// A command without a description (the parameters of such a command never split its button).
int32_t UndescribedCommand()
{
    // Relies on the table being in ascending order: entries 7 and 9 side by side would give 8. The
    // loop stops one entry early because its body reads desc[1], and -1 means the numbers have no
    // gap.
    for (const CommandDesc* desc = CommandDescTable::Begin(); desc + 1 != CommandDescTable::End(); ++desc)
    {
        if (desc[1].command > desc->command + 1)
            return static_cast<int32_t>(desc->command + 1);
    }
    return -1;
}

TEST(ShortcutList, MergingCombinesOneButtonPerCommand)
{
    // The flag fields are what list[0] must hold after both merges; they say nothing about a
    // second button.
    struct Case
    {
        const char* name;
        CCommandButton kept;
        CCommandButton added;
        int32_t count;
        int32_t mixed;
        int32_t hidden;
        int32_t disabled;
        int32_t shortcut;
    };
    CCommandButton flagged = Button(7);
    flagged.words[ButtonWords::HiddenWord] = 1;
    flagged.words[ButtonWords::DisabledWord] = 1;
    flagged.words[ButtonWords::ShortcutWord] = 1;
    // A set StateWord is what makes a differing text or icon count: the same difference on a plain
    // button leaves MixedWord at 0.
    CCommandButton state = Button(15);
    state.words[ButtonWords::StateWord] = 1;
    CCommandButton stateOtherText = state;
    stateOtherText.text9 = u"Stop";
    CCommandButton stateOtherIcon = state;
    stateOtherIcon.words[ButtonWords::IconWord] = 9;
    CCommandButton stateFlagged = stateOtherText;
    stateFlagged.words[ButtonWords::ShortcutWord] = 1;
    CCommandButton mixedState = state;
    mixedState.words[ButtonWords::MixedWord] = 1;
    const Case cases[] = {
        {"the same button twice keeps its flags", flagged, flagged, 1, 0, 1, 1, 1},
        {"a flag only one has: hidden and disabled go, the shortcut stays", flagged, Button(7), 1, 0, 0, 0, 1},
        {"the shortcut of the added button is taken", Button(7), flagged, 1, 0, 0, 0, 1},
        {"a state button with another text turns mixed", state, stateOtherText, 1, 1, 0, 0, 0},
        {"a state button with another icon turns mixed", state, stateOtherIcon, 1, 1, 0, 0, 0},
        {"flags still combine on a state button", state, stateFlagged, 1, 1, 0, 0, 1},
        {"a plain button ignores the text", Button(7), Button(7, 0, 5, u"Other"), 1, 0, 0, 0, 0},
        {"a described command's other parameter is a second button", Button(7, 1), flagged, 2, 0, 0, 0, 0},
        {"a mixed state button splits by parameter too", mixedState, Button(15, 3), 2, 1, 0, 0, 0},
        {"an undescribed command's parameters merge", Button(UndescribedCommand(), 1), Button(UndescribedCommand(), 2),
         1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CShortcutList list;
        // Merging into an empty list adds the button, so the kept one is at index 0 whether the
        // next merge combines or appends. Hidden and disabled survive only if both have them (1
        // and 0 give 0), while one shortcut is enough (1 and 0 give 1).
        list.Merge(c.kept);
        list.Merge(c.added);
        // Stops the case here on a wrong count, before list[0] is read.
        ASSERT_EQ(list.GetSize(), c.count);
        EXPECT_EQ(list[0].words[ButtonWords::MixedWord], c.mixed);
        EXPECT_EQ(list[0].words[ButtonWords::HiddenWord], c.hidden);
        EXPECT_EQ(list[0].words[ButtonWords::DisabledWord], c.disabled);
        EXPECT_EQ(list[0].words[ButtonWords::ShortcutWord], c.shortcut);
        // The kept button's own values stay.
        EXPECT_EQ(list[0].Parameter(), c.kept.Parameter());
        EXPECT_TRUE(list[0].text9 == c.kept.text9);
    }
}

TEST(ShortcutList, FindSortAndClear)
{
    CShortcutList list;
    EXPECT_EQ(list.Find(7), -1);
    // Each row is order key, command, parameter, added out of order so that Sort has work to do.
    const int32_t rows[][3] = {{3, 196, 0}, {1, 191, 0}, {1, 7, 2}, {1, 7, 1}, {-1, 24, 0}};
    for (const auto& row : rows)
    {
        CCommandButton button = Button(row[1], row[2]);
        button.words[ButtonWords::OrderKeyWord] = row[0];
        list.Add(button);
    }
    // Command 7 stands at indexes 2 and 3; Find answers the first.
    EXPECT_EQ(list.Find(7), 2);
    EXPECT_EQ(list.Find(8), -1);
    list.Sort();
    // Sorted by order key, then command, then parameter. Key -1 puts 24 first, so keys compare as
    // signed; key 1 gives 7 with parameters 1 and 2, then 191; key 3 puts 196 last.
    const int32_t order[][2] = {{24, 0}, {7, 1}, {7, 2}, {191, 0}, {196, 0}};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list[i].Command(), order[i][0]) << i;
        EXPECT_EQ(list[i].Parameter(), order[i][1]) << i;
    }
    list.Clear();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.Find(24), -1);
}

TEST(ShortcutList, CommandTableLookUp)
{
    const CommandDesc* first = CommandDescTable::Begin();
    EXPECT_EQ(FindCommandDescIndex(static_cast<int32_t>(first->command)), 0);
    const int32_t last = static_cast<int32_t>(CommandDescTable::End() - first) - 1;
    EXPECT_EQ(FindCommandDescIndex(static_cast<int32_t>(first[last].command)), last);
    const int32_t between = UndescribedCommand();
    // Rules out the -1 that UndescribedCommand answers when it finds no gap.
    ASSERT_GT(between, 0);
    EXPECT_EQ(FindCommandDescIndex(between), -1);
    // One past the highest command misses, as do the gap above and the negative number below.
    EXPECT_EQ(FindCommandDescIndex(static_cast<int32_t>(first[last].command) + 1), -1);
    EXPECT_EQ(FindCommandDescIndex(-3), -1);
    // The look-up by index and the one by pointer must land on the same entry.
    EXPECT_EQ(FindCommandDescIndex(7), static_cast<int32_t>(FindCommandDesc(7) - first));
}

} // namespace
