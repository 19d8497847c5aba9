/*
 * Pins conversions between UTF-16 and Windows-1252: counts include the terminator, and text that
 * does not fit the buffer gives 0.
 */
#include "core/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, ConvertsIntoCallerBuffers)
{
    char narrow[8];
    EXPECT_EQ(WideToMultiByte(narrow, u"\u20ACab", 8), 4);
    EXPECT_STREQ(narrow, "\x80"
                         "ab");
    EXPECT_EQ(WideToMultiByte(nullptr, u"abc", 0), 4); // size query
    EXPECT_EQ(WideToMultiByte(narrow, u"abcdefghij", 8), 0);
    EXPECT_EQ(narrow[0], 0);

    char16_t wide[4];
    EXPECT_EQ(MultiByteToWide(wide, "\x9C!", 4), 3);
    EXPECT_EQ(wide[0], u'\u0153');
    EXPECT_EQ(wide[2], 0);
    EXPECT_EQ(MultiByteToWide(wide, "abcd", 4), 0);
    EXPECT_EQ(WideCharToAnsi(u'\u0100'), -1);
    // Windows-1252 assigns no character to 0x81, so U+0081 keeps its own value.
    EXPECT_EQ(WideCharToAnsi(u'\u0081'), 0x81);
}
