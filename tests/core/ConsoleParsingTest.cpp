/*
 * Runs tables of inputs through the console's text helpers for number lists, wildcard matching and
 * number conversion. ParseIntList and the converters report where they stopped as a pointer into
 * the input, which lets the tests tell a full parse from a partial one. WildcardCompare answers in
 * the manner of strcmp: 0 means a match.
 */
#include "core/ConsoleParsing.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(ConsoleParsing, IntListStopsWhereTheSyntaxEnds)
{
    struct Case
    {
        const char* text;
        int32_t stop; // -1: the end of the text
        int32_t values[3];
    };
    // Prefixes choose the base, so "0x10,010" gives 16 and 8.
    const Case cases[] = {
        {"5", -1, {5, 0, 0}},
        {"10,10,3", -1, {10, 10, 3}},
        {"10, 20 ,3", -1, {10, 20, 3}},
        {"10,,3", -1, {10, 0, 3}},
        {"0x10,010", -1, {16, 8, 0}},
        {"", -1, {-1, 0, 0}},
        {" 5", 0, {-1, 0, 0}},     // a blank before the first number
        {"5 6", 2, {5, 0, 0}},     // two numbers without a comma
        {"-5", 0, {-1, 0, 0}},     // no sign
        {"5a", 0, {-1, 0, 0}},     // a letter stops at the number's first digit
        {"1,2,3,4", 6, {1, 2, 3}}, // a fourth number
        {"99999999999", -1, {INT_MAX, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // The preset values show what was left alone: a first value still at -1 means that nothing
        // was stored, as with "5a", where even the leading digit is not kept.
        int32_t values[3] = {-1, 0, 0};
        const char* stop = ParseIntList(c.text, 3, values);
        int32_t expectedStop = c.stop < 0 ? static_cast<int32_t>(std::string(c.text).size()) : c.stop;
        EXPECT_EQ(stop - c.text, expectedStop) << c.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[i], c.values[i]) << c.text << " value " << i;
    }
}

TEST(ConsoleParsing, WildcardPatterns)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"s*", "Sound.Volume", true},
        {"S*", "sound", true},
        {"s*", "Game.Quit", false},
        {"a?c", "abc", true},
        {"a?c", "abcd", false},
        {"a?c", "ac", false},
        {"ab?", "ab", true}, // a '?' at the very end also matches a name ending before it
        {"*.quit", "Game.Quit", true},
        {"g*e*t", "Game.Quit", true},
        {"game.quit", "GAME.QUIT", true},
        {"*x", "Game.Quit", false},
        {"**", "ab", false}, // after '*' the next character is literal
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardCompare(c.pattern, c.text) == 0, c.match) << c.pattern << " vs " << c.text;
}

TEST(ConsoleParsing, NumbersClampLikeA32BitLibrary)
{
    const char* end = nullptr;
    EXPECT_EQ(ConvertInt32("3000000000", &end), INT32_MAX);
    EXPECT_EQ(ConvertInt32("-3000000000", &end), INT32_MIN);
    EXPECT_EQ(ConvertInt32("-0x10", &end), -16);
    EXPECT_EQ(ConvertUInt32("-1", &end), 0xFFFFFFFFu);
    EXPECT_EQ(ConvertUInt32("4294967296", &end), 0xFFFFFFFFu);
    // The digits are checked against the range first and the sign then wraps modulo 2^32:
    // 4294967296 - 4294967295 = 1. The value in the line above is one too large and clamps
    // instead.
    EXPECT_EQ(ConvertUInt32("-4294967295", &end), 1u);
    EXPECT_EQ(ConvertUInt32("017", &end), 15u);
    EXPECT_EQ(*end, '\0');
}
