/*
 * Checks UTF-16 to UTF-8 conversion for results of one to four bytes and for null.
 */
#include "core/Utf8Text.h"

#include <gtest/gtest.h>

namespace
{

TEST(Utf8Text, EncodesEveryRangeAndReplacesLoneSurrogates)
{
    EXPECT_EQ(Utf16ToUtf8(u"Tarnhelve"), "Tarnhelve");
    EXPECT_EQ(Utf16ToUtf8(u"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // 0xD800 has no second half here, so U+FFFD replaces it.
    const char16_t lone[] = {0xD800, u'a', 0};
    EXPECT_EQ(Utf16ToUtf8(lone), std::string("\xEF\xBF\xBD") + "a");
    EXPECT_EQ(Utf16ToUtf8(nullptr), "");
}

} // namespace
