/*
 * Tests the printf-style formatting of narrow and wide strings, whose rules for sizes and text
 * follow Windows. Arguments are checked by type, so a conversion that doesn't fit its argument is
 * written out as it stands. The free functions are tested first, then the Format members and last
 * the length estimate, which is separate from the real result length.
 */
#include "core/Format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// Makes wide results comparable with plain literals. Each unit from 0x80 up becomes a question
// mark, so a character stored as a surrogate pair gives two.
std::string Narrow(const CWStr& text)
{
    std::string out;
    for (const char16_t* p = text.c_str(); *p != 0; ++p)
    {
        out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    }
    return out;
}

} // namespace

TEST(Format, NumbersAndFlags)
{
    // Integers are cut to the size the conversion names: 70000 as %hd is 70000 - 65536 = 4464, and
    // 300 as %hhd is 300 - 256 = 44. A negative star width means left alignment, so -4 with 7
    // gives "7" and three spaces.
    struct Case
    {
        CStr result;
        const char* expected;
    } cases[] = {
        {StrFormat("%d|%i|%u", -5, 7, 42u), "-5|7|42"},
        {StrFormat("%5d|%-5d|%05d|%+d|% d", 42, 42, 42, 42, 42), "   42|42   |00042|+42| 42"},
        {StrFormat("%x|%X|%#x|%o", 255, 255u, 255, 8), "ff|FF|0xff|10"},
        {StrFormat("%u|%x", -1, -1), "4294967295|ffffffff"},               // 32-bit slots, as on Windows
        {StrFormat("%ld|%lu", int64_t{-1}, int64_t{-1}), "-1|4294967295"}, // long is 32 bits
        {StrFormat("%lld|%I64d|%I64u", int64_t{1} << 40, int64_t{-3}, uint64_t{1} << 63),
         "1099511627776|-3|9223372036854775808"},
        {StrFormat("%hd|%hu|%hhd", 70000, -1, 300), "4464|65535|44"},
        {StrFormat("%*d|%-*d|%.*d", 4, 7, 3, 7, 3, 7), "   7|7  |007"},
        {StrFormat("%*d", -4, 7), "7   "},
        {StrFormat("%d%%", 50), "50%"},
        {StrFormat("%d", 'A'), "65"},
        {StrFormat("%d", static_cast<char>(-23)), "-23"}, // chars promote as signed bytes
        {StrFormat("%d", true), "1"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.result, c.expected);
    }
}

TEST(Format, FloatingMatchesTheCLibrary)
{
    const char* specs[] = {"%f", "%.2f", "%e", "%E", "%g", "%G", "%10.3f", "%-10.1e|", "%+.0f", "%#.0f", "%a"};
    const double values[] = {0.0, 1.5, -2.25e-7, 123456789.125, 1e300, 0.1};
    for (const char* spec : specs)
    {
        for (double value : values)
        {
            // The longest text is 1e300 as %f: 301 digits, the point and six decimals make 308
            // characters.
            char expected[512];
            std::snprintf(expected, sizeof(expected), spec, value);
            EXPECT_STREQ(StrFormat(spec, value), expected) << spec << " " << value;
        }
    }
    EXPECT_STREQ(StrFormat("%.3f", 2.5f), "2.500");
    // A floating conversion far wider than any small buffer.
    EXPECT_EQ(StrFormat("%.300f", 1.0).GetLength(), 302);
}

TEST(Format, TextAndCharacterWidthsFollowWindows)
{
    const CStr narrow = "abc";
    const CWStr wide = u"wxyz";
    // Narrow formats: %s narrow, %S wide, %hs narrow, %ls wide.
    EXPECT_STREQ(StrFormat("%s|%S|%hs|%ls", "n1", u"w1", narrow, wide), "n1|w1|abc|wxyz");
    EXPECT_STREQ(StrFormat("[%5s][%-5s][%.2s][%05s]", "ab", "ab", "abc", "ab"), "[   ab][ab   ][ab][000ab]");
    // The euro sign becomes byte 0x80, as in Windows-1252, and a character without a counterpart
    // becomes a dash. The expected literal is split because "\x80b" would be read as one longer
    // hex escape.
    EXPECT_STREQ(StrFormat("%c%C%hc%lc|%3c", 'a', u'\u20AC', 'b', u'\u4E2D', 'z'), "a\x80"
                                                                                   "b-|  z");
    // Null text is shown as (null), and a precision cuts that too.
    EXPECT_STREQ(StrFormat("%s|%.3s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)),
                 "(null)|(nu");
    // The surrogate pair counts as one character and gives one dash, not two.
    EXPECT_STREQ(StrFormat("%S", u"\u00E9\U0001F600"), "\xE9-");

    // Wide formats: %s wide, %S narrow.
    EXPECT_EQ(Narrow(WStrFormat(u"%s|%S|%hs|%ls", u"w", "n", narrow, wide)), "w|n|abc|wxyz");
    // The same code page is used the other way: byte 0x80 becomes the euro sign.
    CWStr converted = WStrFormat(u"%S%C%c", "\x80", 'e', u'\u4E2D');
    EXPECT_TRUE(converted == u"\u20ACe\u4E2D");
    EXPECT_EQ(Narrow(WStrFormat(u"%d-%5.1f-%X", 3, 2.3, 255u)), "3-  2.3-FF");
    // std::string and string_view texts are taken with their lengths.
    EXPECT_STREQ(StrFormat("<%s>", std::string_view("abcdef").substr(1, 3)), "<bcd>");
}

TEST(Format, PointersAndCounts)
{
    int value = 0;
    // The width comes from the argument's type: a pointer has 16 upper-case digits, an int 8.
    EXPECT_STREQ(StrFormat("%p", reinterpret_cast<void*>(uintptr_t{0x12AB})), "00000000000012AB");
    EXPECT_STREQ(StrFormat("%p", 0x1234), "00001234");
    EXPECT_STREQ(StrFormat("%20p|", nullptr), "    0000000000000000|");
    // %n stores nothing.
    EXPECT_STREQ(StrFormat("ab%ncd%d", &value, 5), "abcd5");
    EXPECT_EQ(value, 0);
}

TEST(Format, RefusedConversionsAreWrittenLiterallyAndReadNothing)
{
    // A refused conversion leaves its argument for the next one. In "%s|%d" with 12 and 34, the 12
    // moves on to %d and 34 is never used. This holds for star arguments too: the refused
    // precision 100000 is printed by the following %d.
    struct Case
    {
        CStr result;
        const char* expected;
    } cases[] = {
        {StrFormat("%d and %s", "text", "next"), "%d and text"}, // text for a number: the text moves on
        {StrFormat("%s|%d", 12, 34), "%s|12"},
        {StrFormat("%f|%d", 3, 4), "%f|3"},
        {StrFormat("%d %d", 1), "1 %d"},  // missing argument
        {StrFormat("%s", u"wide"), "%s"}, // wide text for a narrow conversion
        {StrFormat("%ls", "narrow"), "%ls"},
        {StrFormat("%c", "x"), "%c"},
        {StrFormat("%*d|%s", "w", 5), "%*d|w"}, // a star needs an integer
        {StrFormat("%n%d", 5), "%n5"},          // %n without a pointer
        {StrFormat("%y%d", 1), "%y1"},          // unknown conversion
        {StrFormat("50%", 1), "50%"},           // a lone percent sign at the end
        {StrFormat("%-08.3", 1), "%-08.3"},
        {StrFormat("%999999999d|%d", 1, 2), "%999999999d|1"}, // absurd width
        {StrFormat("%.*f|%d", 100000, 1.0, 7), "%.*f|100000"},
        {StrFormat(nullptr), ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.result, c.expected);
    }
    // In a wide format %s wants wide text, so "narrow" is refused there and then taken by %S.
    EXPECT_EQ(Narrow(WStrFormat(u"%s|%S", "narrow", u"wide")), "%s|narrow");
}

TEST(Format, MembersReplaceTheText)
{
    CStr text = "old";
    CStr copy = text;
    // Format returns the new length. The copy made before must keep "old", and the capacity fits
    // the six characters exactly.
    EXPECT_EQ(text.Format("%s-%03d", "id", 7), 6);
    EXPECT_STREQ(text, "id-007");
    EXPECT_EQ(text.GetCapacity(), 6);
    EXPECT_STREQ(copy, "old");
    // The old estimate fell short for this one; the result is complete.
    EXPECT_EQ(text.Format("%10.3s", "abcdef"), 10);
    EXPECT_STREQ(text, "       abc");

    CWStr wide;
    EXPECT_EQ(wide.Format(u"%s=%d", u"n", 12), 4);
    EXPECT_TRUE(wide == u"n=12");
}

TEST(Format, EstimateOfTheOldBound)
{
    // A plain %d counts 32 and %f 128. In narrow formats each literal character counts 2, so "abc"
    // gives 6.
    EXPECT_EQ(EstimateFormatLength("%d", 5), 32);
    EXPECT_EQ(EstimateFormatLength("%5c", 'x'), 5);
    EXPECT_EQ(EstimateFormatLength("ab%s", "xyz"), 10);
    EXPECT_EQ(EstimateFormatLength("abc"), 6);
    EXPECT_EQ(EstimateFormatLength("%s|%s", static_cast<const char*>(nullptr), ""), 6 + 2 + 1 + 1);
    EXPECT_EQ(EstimateFormatLength("%f", 1.0), 128);
    EXPECT_EQ(EstimateFormatLength("%#x", 1), 34);
    // Width and precision add up here, 30 + 10, and replace the 32 of a plain %d.
    EXPECT_EQ(EstimateFormatLength("%*.*d", 30, 10, 1), 40);
    // Only the precision is counted and the width of 10 ignored, while the real text is 10 long.
    // The estimate can't be used to size a buffer.
    EXPECT_EQ(EstimateFormatLength("%10.3s", "abcdef"), 3); // the case where it falls short
    EXPECT_EQ(EstimateFormatLength(u"%s", u"wide"), 4);
}
