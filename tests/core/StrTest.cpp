/*
 * Pins down the behaviour of the narrow and wide strings: cutting, searching, trimming, joining,
 * comparing and converting, plus the helpers that manage strings in raw memory. Much of it
 * concerns shared character blocks: copies point to one block until one of them changes, so
 * several tests compare c_str() pointers rather than text to see who shares what. Capacity checks
 * show where a result gets a block of exactly its own length. Direct writes go through GetBuffer
 * and must end with ReleaseBuffer, which sets the length again.
 */
#include "core/CStr.h"
#include "core/StrSlots.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Str, CutsClampTheirArguments)
{
    const CStr text = "abcdef";
    struct Case
    {
        CStr result;
        const char* expected;
    } cases[] = {
        {text.Mid(-5, 3), "abc"},  {text.Mid(10, 3), ""},      {text.Mid(2, -1), ""},     {text.Mid(4, 99), "ef"},
        {text.MidFrom(2), "cdef"}, {text.MidFrom(6), ""},      {text.Left(99), "abcdef"}, {text.Left(-1), ""},
        {text.Right(2), "ef"},     {text.Right(99), "abcdef"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.result, c.expected);
        EXPECT_EQ(c.result.GetLength(), static_cast<int32_t>(std::strlen(c.expected)));
        EXPECT_EQ(c.result.GetCapacity(), c.result.GetLength());
    }
    // A cut covering the whole source still gets its own block.
    EXPECT_NE(text.Left(99).c_str(), text.c_str());
}

TEST(Str, FindsAfterAnIndex)
{
    const CStr text = "banana";
    EXPECT_EQ(text.Find('a'), 1);
    // The search starts behind the given index: the 'a' at 1 is skipped and the one at 3 is found.
    EXPECT_EQ(text.Find('a', 1), 3);
    EXPECT_EQ(text.Find('a', 5), -1);
    EXPECT_EQ(text.Find('z'), -1);
    EXPECT_EQ(text.ReverseFind('a'), 5);
    // Here too the index is an excluded lower bound. The search runs from the end down to index +
    // 1, so the 'b' at 0 is not found, while the 'n' at 4 is found with a bound of 2.
    EXPECT_EQ(text.ReverseFind('b', 0), -1);
    EXPECT_EQ(text.ReverseFind('n', 2), 4);
    const CWStr wide = u"banana";
    EXPECT_EQ(wide.Find(u'a', 1), 3);
    EXPECT_EQ(wide.ReverseFind(u'a'), 5);
}

TEST(Str, EmptyStringsShareOneBlockPerWidth)
{
    CStr a;
    CStr b("");
    CStr c(static_cast<const char*>(nullptr));
    CStr moved = "x";
    CStr target = std::move(moved);
    // Equal pointers prove that default, empty and null construction, and a move's source, all end
    // at the same block.
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), c.c_str());
    EXPECT_EQ(a.c_str(), moved.c_str()); // NOLINT(bugprone-use-after-move): a moved-from string is empty
    EXPECT_STREQ(a, "");
    CWStr w1;
    CWStr w2(u"");
    EXPECT_EQ(w1.c_str(), w2.c_str());
    // Concatenating two empty strings makes a block of capacity 0 of its own.
    CStr both = a + b;
    EXPECT_TRUE(both.IsEmpty());
    EXPECT_NE(both.c_str(), a.c_str());
    EXPECT_EQ(both.GetCapacity(), 0);
}

TEST(Str, ChangesInPlaceLeaveCopiesAlone)
{
    CStr original = "  a,b  ";
    CStr copy = original;
    EXPECT_EQ(copy.c_str(), original.c_str());

    // The block is shared with original at this point, so the trim has to work on a block of its
    // own. Each step below first makes another copy to set up the same situation.
    copy.TrimRight();
    EXPECT_STREQ(copy, "  a,b");
    EXPECT_STREQ(original, "  a,b  ");
    CStr second = copy;
    copy.TrimLeft();
    EXPECT_STREQ(copy, "a,b");
    EXPECT_STREQ(second, "  a,b");

    CStr third = copy;
    // SplitAt returns the part before the separator and leaves the separator at the front of the
    // string, so a caller reading a list has to remove it before the next split.
    CStr head = copy.SplitAt(",");
    EXPECT_STREQ(head, "a");
    EXPECT_STREQ(copy, ",b");
    EXPECT_STREQ(third, "a,b");

    CStr fourth = third;
    // The fourth string still shares this block, so GetBuffer must hand out a private one before
    // the raw write. The request for 10 covers the 8 bytes of "changed" with its zero.
    char* buffer = third.GetBuffer(10);
    std::strcpy(buffer, "changed");
    // Without an argument the length is measured up to the first zero, which gives 7.
    third.ReleaseBuffer();
    EXPECT_STREQ(third, "changed");
    EXPECT_EQ(third.GetLength(), 7);
    EXPECT_STREQ(fourth, "a,b");

    CStr fifth = fourth;
    fourth = "xy";
    EXPECT_STREQ(fifth, "a,b");
    fifth += "!";
    EXPECT_STREQ(fourth, "xy");
    EXPECT_STREQ(fifth, "a,b!");
}

TEST(Str, SplitWithoutSeparatorTakesEverything)
{
    CStr text = "abc";
    // When no separator occurs, the whole text is returned and the source becomes empty, which
    // lets a loop over pieces end.
    EXPECT_STREQ(text.SplitAt(",;"), "abc");
    EXPECT_TRUE(text.IsEmpty());
    CWStr wide = u"k=v";
    EXPECT_TRUE(wide.SplitAt(u"=") == u"k");
    EXPECT_TRUE(wide == u"=v");
}

TEST(Str, WhiteSpaceDiffersByWidth)
{
    CStr narrow = "\v\t x \r\n\f";
    narrow.TrimLeft();
    narrow.TrimRight();
    EXPECT_STREQ(narrow, "x");
    // A0 is the no-break space in Windows-1252 but does not count as white space here, so all
    // three characters stay.
    CStr high = "\xA0x\xA0";
    high.TrimRight();
    EXPECT_EQ(high.GetLength(), 3);

    // Wide trimming removes tab, space and line feed but stops at a carriage return, and at a
    // vertical tab in the next case; the narrow trim above removes both.
    CWStr wide = u"\t x\r";
    wide.TrimLeft();
    wide.TrimRight();
    EXPECT_TRUE(wide == u"x\r");
    CWStr vertical = u"\vx \n";
    vertical.TrimLeft();
    vertical.TrimRight();
    EXPECT_TRUE(vertical == u"\vx");
}

TEST(Str, BufferRules)
{
    CStr text = "abc";
    // A private block with a shorter length is copied to the asked capacity.
    text.GetBuffer(8);
    EXPECT_EQ(text.GetCapacity(), 8);
    // A nonzero second argument clears the buffer, which shows as a zero in its first character.
    char* chars = text.GetBuffer(2, 1);
    EXPECT_EQ(chars[0], 0);
    EXPECT_EQ(text.GetLength(), 3); // clearing does not change the stored length
    std::memcpy(chars, "xyz", 3);
    // An explicit length of 2 also writes the terminator at index 2, over the 'z' just copied
    // there.
    text.ReleaseBuffer(2);
    EXPECT_STREQ(text, "xy");

    CStr empty;
    // An empty string points to the block shared by all empty strings, so it must get its own
    // before anything is written.
    char* fresh = empty.GetBuffer(4);
    std::memcpy(fresh, "hi", 3);
    empty.ReleaseBuffer(-1);
    EXPECT_STREQ(empty, "hi");
    EXPECT_STREQ(CStr(), ""); // the shared empty block was not written

    // Assigning a text of the string itself (reusing the block).
    CStr self = "hello";
    // The source lies inside the block being overwritten, so the ranges overlap and the old block
    // must stay alive until the characters are moved.
    self = self.c_str() + 2;
    EXPECT_STREQ(self, "llo");
}

TEST(Str, ConcatenationAndComparison)
{
    CStr a = "ab";
    CStr b = "cd";
    CStr joined = a + b;
    EXPECT_STREQ(joined, "abcd");
    EXPECT_EQ(joined.GetCapacity(), 4);
    EXPECT_STREQ("x" + a, "xab");
    EXPECT_STREQ(a + "y", "aby");
    EXPECT_STREQ(a + 'z', "abz");
    EXPECT_TRUE(a == "ab");
    EXPECT_TRUE("ab" == a);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == "AB");
    EXPECT_TRUE(a < b);
    CStr built;
    for (int i = 0; i < 100; ++i)
    {
        built += 'x';
    }
    EXPECT_EQ(built.GetLength(), 100);

    EXPECT_TRUE(CWStr(u"ab") + CWStr(u"cd") == u"abcd");
    EXPECT_TRUE(u"<" + CWStr(u"ab") + u'>' == u"<ab>");
}

TEST(Str, EqualNoCaseFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(CStr::EqualNoCase("Data\\Maps", "dATA\\mAPS"), 1);
    EXPECT_EQ(CStr::EqualNoCase("abc", "abcd"), 0);
    EXPECT_EQ(CStr::EqualNoCase("\xC4", "\xE4"), 0); // Ä and ä are not folded
    // '[' is 0x5B and '{' is 0x7B, 0x20 apart just like 'A' and 'a'. Folding by that bit alone
    // would wrongly make them equal.
    EXPECT_EQ(CStr::EqualNoCase("[", "{"), 0);
    EXPECT_EQ(CWStr::EqualNoCase(u"Hello", u"hELLO"), 1);
    EXPECT_EQ(CWStr::EqualNoCase(u"\u00C4", u"\u00E4"), 0);
}

TEST(Str, WideReplace)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* find;
        const char16_t* replacement;
        const char16_t* expected;
    } cases[] = {
        {u"a<0>b<0>", u"<0>", u"xyz", u"axyzbxyz"},
        {u"aaaa", u"aa", u"b", u"bb"}, // non-overlapping, resuming after each
        {u"aaa", u"aa", u"", u"a"},
        {u"abc", u"x", u"y", u"abc"},
        {u"", u"x", u"y", u""},
    };
    for (const Case& c : cases)
    {
        CWStr source = c.text;
        CWStr result = source.Replace(c.find, c.replacement);
        EXPECT_TRUE(result == c.expected);
        EXPECT_EQ(result.GetCapacity(), result.GetLength());
        // Replace returns a new string and leaves its source as it was.
        EXPECT_TRUE(source == c.text);
    }
}

TEST(Str, ConversionsUseWindows1252)
{
    // Every byte survives narrow -> wide -> narrow.
    char all[256];
    // Starts at 1 because a zero would end the string, so byte i is stored at index i - 1.
    for (int i = 1; i < 256; ++i)
    {
        all[i - 1] = static_cast<char>(i);
    }
    all[255] = 0;
    CStr bytes = all;
    CWStr wide = bytes.ToWStr();
    ASSERT_EQ(wide.GetLength(), 255);
    EXPECT_EQ(wide.c_str()[0x80 - 1], u'\u20AC');
    EXPECT_EQ(wide.c_str()[0x9F - 1], u'\u0178');
    EXPECT_EQ(wide.c_str()[0xE9 - 1], u'\u00E9');
    // Includes the five bytes Windows-1252 leaves unassigned, such as 0x81, which must also come
    // back unchanged.
    EXPECT_TRUE(wide.ToStr() == bytes);

    // Characters the code page lacks become "-", a surrogate pair as one.
    CWStr foreign = u"a\u4E2D\U0001F600\u2122z";
    CStr narrow = foreign.ToStr();
    EXPECT_STREQ(narrow, "a--\x99z");
    // Six wide units become five characters, and the block is sized for the narrow result.
    EXPECT_EQ(narrow.GetCapacity(), 5);

    CWStr assigned;
    EXPECT_EQ(assigned.Assign("caf\xE9"), 1);
    EXPECT_TRUE(assigned == u"caf\u00E9");
}

TEST(Str, SlotsOfRawMemory)
{
    alignas(CStr) unsigned char raw[3 * sizeof(CStr)];
    alignas(CStr) unsigned char rawCopy[3 * sizeof(CStr)];
    auto* slots = reinterpret_cast<CStr*>(raw);
    auto* copies = reinterpret_cast<CStr*>(rawCopy);
    // Raw bytes hold no valid string, so the slots must be constructed before anything is assigned
    // to them. No destructor runs for these arrays either, so every slot has to be released by
    // hand.
    ConstructStrings(slots, 3);
    ConstructStrings(copies, 3);
    EXPECT_EQ(slots[2].c_str(), CStr().c_str());
    slots[1] = "shared";
    CopyStrings(copies, slots, 3);
    // Copying a slot shares its block, which is why the copy still reads "shared" once the source
    // slots are released.
    EXPECT_EQ(copies[1].c_str(), slots[1].c_str());
    ReleaseStrings(slots, 3);
    EXPECT_STREQ(copies[1], "shared");
    ReleaseStrings(copies, 3);

    alignas(CWStr) unsigned char wideRaw[2 * sizeof(CWStr)];
    auto* wide = reinterpret_cast<CWStr*>(wideRaw);
    ConstructWStrings(wide, 2);
    wide[0] = u"w";
    CopyWStrings(wide + 1, wide, 1);
    EXPECT_TRUE(wide[1] == u"w");
    ReleaseWStrings(wide, 2);
}
