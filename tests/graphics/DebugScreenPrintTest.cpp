/*
 * Checks the debug screen's text as a list of rows shared through static calls, which the test
 * empties at both ends so that nothing leaks in or out.
 */
#include "graphics/CDebugScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace debug_screen_print_test
{

TEST(DebugScreenPrint, LineFeedsTabsAndScrolling)
{
    CDebugScreen::ClearRows();
    CDebugScreen::Print("a\tb");
    CDebugScreen::Print("\nError in script -> (00000000)->GetMoney()");
    CDebugScreen::Print("%s%d"); // a text, never a format
    CDebugScreen::Print(nullptr);
    ASSERT_EQ(CDebugScreen::GetRows().size(), 2u);
    EXPECT_EQ(CDebugScreen::GetRows()[0], "a       b");
    EXPECT_EQ(CDebugScreen::GetRows()[1], "Error in script -> (00000000)->GetMoney()%s%d");

    // Row 1 already holds 45 characters, so 300 more would make 345 and the limit of 256 takes
    // effect.
    CDebugScreen::Print(std::string(300, 'x').c_str()); // a row holds 256 characters
    EXPECT_EQ(CDebugScreen::GetRows()[1].size(), 256u);

    // The line feed comes first, so each number opens its own row and the last one ends up at the
    // bottom.
    for (int32_t i = 0; i < CDebugScreen::MaxRows; ++i)
        CDebugScreen::Print(("\n" + std::to_string(i)).c_str());
    ASSERT_EQ(CDebugScreen::GetRows().size(), static_cast<size_t>(CDebugScreen::MaxRows));
    EXPECT_EQ(CDebugScreen::GetRows().front(), "0"); // the first two rows scrolled away
    EXPECT_EQ(CDebugScreen::GetRows().back(), std::to_string(CDebugScreen::MaxRows - 1));
    CDebugScreen::ClearRows();
}

} // namespace debug_screen_print_test
