// The texts of slide-show pages: the placing line of a translation and the style set its word names.
#include "ui/SlideShowText.h"

#include "core/INTERFACE3/CIfStyleSet.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

// Both numbers must fit a signed 32-bit integer: 2147483648 is one too many and ends the page,
// while INT32_MIN and INT32_MAX themselves are accepted. Blanks before a number or the word are
// skipped, and what follows the word on its line is dropped, so "* trailing" gives "*".
TEST(SlideShowText, ThePlacingLineParsesWithinItsLimitsOrEndsThePage)
{
    // Longer words are cut to MaxSlideShowStyleWord characters, not refused.
    const std::u16string longWord(40, u'w');
    struct SCase
    {
        std::u16string translation;
        bool parses;
        int32_t x;
        int32_t y;
        std::u16string word;
        std::u16string text;
    } const cases[] = {
        {u"10,20,5\nHello\nworld", true, 10, 20, u"5", u"Hello\nworld"},
        {u" -3, +4,  * trailing\r\nText", true, -3, 4, u"*", u"Text"},
        {u"1,2,sets\n", true, 1, 2, u"sets", u""},
        {u"1,2," + longWord + u"\nText", true, 1, 2, longWord.substr(0, MaxSlideShowStyleWord), u"Text"},
        {u"10,20,5", false, 0, 0, u"", u""},          // no line break
        {u"10,20,\nText", false, 0, 0, u"", u""},     // no style word
        {u"10 ,20,5\nText", false, 0, 0, u"", u""},   // the comma must follow the number
        {u"x,20,5\nText", false, 0, 0, u"", u""},     // not a number
        {u"10;20;5\nText", false, 0, 0, u"", u""},    // not the separators
        {u"2147483648,0,5\nText", false, 0, 0, u"", u""},
        {u"-2147483648,99999999999999999999,5\nText", false, 0, 0, u"", u""},
        {u"-2147483648,2147483647,5\nText", true, INT32_MIN, INT32_MAX, u"5", u"Text"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.translation.begin(), c.translation.end()));
        SSlideShowText text;
        ASSERT_EQ(ParseSlideShowText(c.translation, text), c.parses);
        // For a refused line the contents of the result are left open, so the fields are compared
        // for parsed lines alone.
        if (!c.parses)
            continue;
        EXPECT_EQ(text.x, c.x);
        EXPECT_EQ(text.y, c.y);
        EXPECT_EQ(text.styleWord, c.word);
        EXPECT_EQ(text.text, c.text);
    }
}

TEST(SlideShowText, TheStyleWordNamesAnExistingSetOrFallsBackToStaticTexts)
{
    testsupport::UiHarness ui;
    // Ten sets put 5 and 6 inside the range and 12 outside it.
    SetStyleSetCount(10);
    testsupport::StyleSetBuilder look;
    look.State(0).Install(5);
    EXPECT_EQ(SlideShowTextStyleSet(u"5"), 5);
    // "6" is within the count but no set was installed there by this test, and "5x" shows that a
    // leading number is not enough: the whole word has to name the set.
    for (const char16_t* word : {u"*", u"6", u"12", u"5x", u"-5", u"text", u""})
        EXPECT_EQ(SlideShowTextStyleSet(word), 2) << std::string(word, word + std::char_traits<char16_t>::length(word));
}

} // namespace
