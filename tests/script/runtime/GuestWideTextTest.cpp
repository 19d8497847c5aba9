// A wide text lent to scripts in guest memory: kept while it stays, renewed on demand, and never reached through a
// memory or block that is no longer its own.
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CGuestWideText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace
{

std::optional<CWStr> WideIn(const CGuestMemory& memory, uint32_t address)
{
    return memory.ReadWide(address);
}

bool Same(const std::optional<CWStr>& text, const char16_t* expected)
{
    return text.has_value() && CWStr(expected).GetLength() == text->GetLength() &&
           std::char_traits<char16_t>::compare(text->c_str(), expected, static_cast<size_t>(text->GetLength())) == 0;
}

TEST(GuestWideText, TheSameTextKeepsItsBlockAndARenewalOrANewTextTakesAnother)
{
    CGuestMemory memory{0x01000000};
    ASSERT_TRUE(memory.IsValid());
    CGuestWideText text;
    const uint32_t first = text.Answer(&memory, CWStr(u"Anna"));
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(Same(WideIn(memory, first), u"Anna"));
    // Written as 16-bit little-endian units with a terminator.
    uint8_t bytes[10] = {};
    ASSERT_TRUE(memory.Read(first, bytes, sizeof(bytes)));
    const uint8_t expected[10] = {'A', 0, 'n', 0, 'n', 0, 'a', 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(bytes)), 0);
    EXPECT_EQ(text.Answer(&memory, CWStr(u"Anna")), first);

    // A renewal frees the old block: the heap may hand it out again, but it never becomes unreadable.
    text.Renew();
    const uint32_t renewed = text.Answer(&memory, CWStr(u"Anna"));
    ASSERT_NE(renewed, 0u);
    EXPECT_TRUE(Same(WideIn(memory, renewed), u"Anna"));
    const uint32_t longer = text.Answer(&memory, CWStr(u"Anna of the northern hills"));
    ASSERT_NE(longer, 0u);
    EXPECT_TRUE(Same(WideIn(memory, longer), u"Anna of the northern hills"));
    EXPECT_TRUE(WideIn(memory, renewed).has_value());
    // Each earlier block went back to the heap (or was handed out again for the new text).
    EXPECT_TRUE(renewed == first || memory.BlockSize(first) == 0);
    EXPECT_TRUE(longer == renewed || memory.BlockSize(renewed) == 0);
    // An empty text is a terminator alone.
    const uint32_t empty = text.Answer(&memory, CWStr());
    ASSERT_NE(empty, 0u);
    EXPECT_TRUE(Same(WideIn(memory, empty), u""));
    EXPECT_EQ(text.Answer(nullptr, CWStr(u"Anna")), 0u);
}

TEST(GuestWideText, BlocksOfAnotherMemoryOrOverwrittenByTheGuestAreLeftAlone)
{
    CGuestMemory first{0x01000000};
    CGuestMemory second{0x01000000};
    CGuestWideText text;
    const uint32_t inFirst = text.Answer(&first, CWStr(u"Bert"));
    ASSERT_NE(inFirst, 0u);
    const uint32_t size = first.BlockSize(inFirst);
    // Another memory gets a block of its own; the first keeps its block as it was.
    const uint32_t inSecond = text.Answer(&second, CWStr(u"Bert"));
    ASSERT_NE(inSecond, 0u);
    EXPECT_TRUE(Same(WideIn(second, inSecond), u"Bert"));
    EXPECT_EQ(first.BlockSize(inFirst), size);
    EXPECT_TRUE(Same(WideIn(first, inFirst), u"Bert"));

    // The guest wrote over the block (it may have made it its own): the text goes elsewhere and the block stays.
    const uint8_t scribble[2] = {'X', 0};
    ASSERT_TRUE(second.Write(inSecond, scribble, sizeof(scribble)));
    const uint32_t moved = text.Answer(&second, CWStr(u"Bert"));
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, inSecond);
    EXPECT_NE(second.BlockSize(inSecond), 0u);
    EXPECT_TRUE(Same(WideIn(second, inSecond), u"Xert"));
    EXPECT_TRUE(Same(WideIn(second, moved), u"Bert"));
}

} // namespace
