/*
 * Checks the stored form of strings: a four-byte little-endian count followed by that many
 * characters, with no terminating zero. Bytes written or given by hand pass through the fixture's
 * memory stream, and the lambdas make the stream calls. Reads must follow the order of the writes,
 * since nothing in the bytes tells one string from the next. A failed read shows both in the
 * stream state and in the emptied target.
 */
#include "core/CStr.h"
#include "tests/core/MemoryStreamFixture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StrStream, ReadsCountedCharacters)
{
    CStr text = "old";
    ReadBytes({0x03, 0, 0, 0, 'a', 'b', 'c'},
              [&](CStream& stream)
              {
                  ReadStr(stream, text);
                  EXPECT_TRUE(stream.IsGood());
              });
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(text.GetCapacity(), 3);

    CWStr wide;
    // The count is in 16-bit units, so 2 covers four bytes; AC 20 is U+20AC with its low byte
    // first.
    ReadBytes({0x02, 0, 0, 0, 0xAC, 0x20, 'x', 0}, [&](CStream& stream) { ReadWStr(stream, wide); });
    EXPECT_TRUE(wide == u"\u20ACx");
}

TEST(StrStream, RoundTripsStopAtTheFirstZero)
{
    // The explicit length puts a zero inside the string, but only the "ab" before it is written,
    // with a count of 2.
    CStr text("ab\0cd", 5);
    // The second character needs a surrogate pair, D83D DE00, so the wide count is 3.
    CWStr wide = u"\u00E9\U0001F600";
    std::vector<uint8_t> bytes = WrittenBytes(
        [&](CStream& stream)
        {
            WriteStr(stream, text);
            WriteWStr(stream, wide);
            WriteStr(stream, CStr());
        });
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x02, 0,    0,    0,    'a',  'b',  0x03, 0, 0, 0,
                                           0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0,    0, 0, 0}));
    CStr back;
    CWStr wideBack;
    // Starts non-empty to show that reading a count of 0 clears the old text.
    CStr empty = "x";
    ReadBytes(bytes,
              [&](CStream& stream)
              {
                  ReadStr(stream, back);
                  ReadWStr(stream, wideBack);
                  ReadStr(stream, empty);
                  EXPECT_TRUE(stream.IsGood());
              });
    EXPECT_STREQ(back, "ab");
    EXPECT_TRUE(wideBack == wide);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(StrStream, BadCountsFailTheStreamAndLeaveAnEmptyString)
{
    const std::vector<uint8_t> cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 'a'},      // negative
        {0x00, 0x00, 0x00, 0x40, 'a', 'b'}, // far more than the stream holds
        {0x05, 0x00, 0x00, 0x00, 'a', 'b'}, // a little more than the stream holds
        {0x03, 0x00},                       // the count itself is cut off
    };
    for (const std::vector<uint8_t>& bytes : cases)
    {
        CStr text = "keep?";
        ReadBytes(bytes,
                  [&](CStream& stream)
                  {
                      ReadStr(stream, text);
                      EXPECT_FALSE(stream.IsGood());
                  });
        EXPECT_TRUE(text.IsEmpty());
    }
    CWStr wide = u"x";
    // Three wide characters need six bytes and only four follow. A check of the count against the
    // bytes left, 3 against 4, would miss this.
    ReadBytes({0x03, 0, 0, 0, 'a', 0, 'b', 0},
              [&](CStream& stream)
              {
                  ReadWStr(stream, wide);
                  EXPECT_FALSE(stream.IsGood());
              });
    EXPECT_TRUE(wide.IsEmpty());
}
