/*
 * Exercises the three line readers of the stream class over in-memory text: plain bytes, 16-bit
 * units, and logical lines with comments and spacing handled by option bits. All share one end
 * rule: a last line without a line feed is still delivered with a good state, and only the next
 * read, which finds nothing, sets the end state. Callers therefore read first, then test the
 * state, and only then use the line.
 */
#include "core/CStream.h"
#include "tests/core/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ReadLine, SplitsAtTheDelimiterAndDeliversTheLastLine)
{
    MemoryBlock block(BytesOf("abc\ndef"));
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    char line[8];
    in.ReadLine(line, 8);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(in.GetState(), CStream::StateOk);
    in.ReadLine(line, 8);
    EXPECT_STREQ(line, "def");
    EXPECT_EQ(in.GetState(), CStream::StateOk);
    // Nothing is left, so this read empties the buffer and reports the end.
    in.ReadLine(line, 8);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(in.GetState(), CStream::StateEnd);
}

TEST(ReadLine, KeepsCarriageReturnsAndContinuesLongLines)
{
    struct Case
    {
        const char* what;
        std::string text;
        int32_t size;
        std::vector<std::string> lines;
    };
    // The size includes the zero byte: size 5 takes "abcdefghij" as "abcd", "efgh", "ij". A line
    // that exactly fills the buffer takes its line feed along, so no empty line follows. With size
    // 1, two reads use up both lines and deliver no characters.
    const Case cases[] = {
        {"binary line end", "ab\r\n", 8, {"ab\r"}},
        {"long line", "abcdefghij\nk", 5, {"abcd", "efgh", "ij", "k"}},
        {"line that fills the buffer", "abcd\nef\n", 5, {"abcd", "ef"}},
        {"no room but for the zero byte", "abc\nd", 1, {"", ""}},
    };
    for (const Case& c : cases)
    {
        MemoryBlock block(BytesOf(c.text.c_str()));
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        std::vector<std::string> got;
        char line[8];
        // The bound stops the loop even if the reader never reports the end.
        for (int i = 0; i < 8; ++i)
        {
            in.ReadLine(line, c.size);
            if (!in.IsGood())
                break;
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.what;
    }

    MemoryBlock block(BytesOf("three;four"));
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    char line[8];
    in.ReadLine(line, 8, ';');
    EXPECT_STREQ(line, "three");
    // A size of zero consumes nothing, so "four" is still the next line.
    in.ReadLine(line, 0);
    in.ReadLine(line, 8, ';');
    EXPECT_STREQ(line, "four");
    EXPECT_TRUE(in.IsGood());
}

TEST(ReadLineW, ReadsUnitsAndDropsCarriageReturns)
{
    std::vector<uint8_t> bytes;
    for (char16_t unit : std::u16string(u"h\u00e9\r\nw\n\u20ac"))
    {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    MemoryBlock block(bytes);
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    char16_t line[8];
    in.ReadLineW(line, 8);
    // The carriage return is gone here, whereas ReadLine keeps it.
    EXPECT_EQ(std::u16string(line), u"h\u00e9");
    in.ReadLineW(line, 8);
    EXPECT_EQ(std::u16string(line), u"w");
    in.ReadLineW(line, 8);
    EXPECT_EQ(std::u16string(line), u"\u20ac");
    EXPECT_TRUE(in.IsGood());
    in.ReadLineW(line, 8);
    EXPECT_EQ(in.GetState(), CStream::StateEnd);
}

TEST(ReadLogicalLine, FoldsSpaceAndDropsComments)
{
    MemoryBlock block(BytesOf("  a   b  // c\n\n/* x\ny */ \"p  q\"\n"));
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    char line[64];
    int32_t lines = 0;
    // One less than the buffer, because this size leaves out the terminator, unlike ReadLine's.
    in.ReadLogicalLine(line, sizeof(line) - 1, 15, &lines);
    EXPECT_STREQ(line, "a b");
    in.ReadLogicalLine(line, sizeof(line) - 1, 15, &lines);
    EXPECT_STREQ(line, "\"p  q\"");
    // The counter adds up line feeds passed, not lines delivered: one after the comment, one for
    // the blank line, one inside the block comment and one at the end.
    EXPECT_EQ(lines, 4);
    EXPECT_TRUE(in.IsGood());
    in.ReadLogicalLine(line, sizeof(line) - 1, 15, &lines);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(in.GetState(), CStream::StateEnd);
}

TEST(ReadLogicalLine, OptionCases)
{
    struct Case
    {
        const char* text;
        uint32_t options;
        int32_t size;
        std::vector<std::string> lines;
    };
    // The options add up: 4 leaves a comment behind code alone, 12 cuts it but keeps the space
    // before it ("x "), and 13 drops that space too ("x"). Blank lines are skipped even with
    // option 0.
    const Case cases[] = {
        // Line comments alone are recognised only when they fill the line.
        {"x // y\n// skipped\nz\n", 4, 64, {"x // y", "z"}},
        {"x // y\n", 12, 64, {"x "}},
        {"x // y\n", 13, 64, {"x"}},
        // Without folding white space stays as it is; the last line needs no line feed.
        {"  a\tb\n\nlast", 0, 64, {"  a\tb", "last"}},
        // Quotes keep comment marks.
        {"\"a // b\" c\n", 15, 64, {"\"a // b\" c"}},
        // A block comment may span lines and sit inside one.
        {"p/* q\nr */s\n", 9, 64, {"ps"}},
        // The size counts the characters; the buffer holds one more for the terminator.
        {"abcdef\n", 0, 3, {"abc", "def"}},
    };
    for (const Case& c : cases)
    {
        MemoryBlock block(BytesOf(c.text));
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        std::vector<std::string> got;
        // Holds the largest size used, 64, plus the terminator.
        char line[65];
        for (int i = 0; i < 8; ++i)
        {
            in.ReadLogicalLine(line, c.size, c.options);
            if (!in.IsGood())
                break;
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.text;
    }
}
