/*
 * Checks how the narrow and wide string arrays cut a text at a separator and insert the pieces.
 * Items turns an array into standard strings, so a whole result, empty pieces included, is
 * compared at once.
 */
#include "core/CStrArray.h"
#include "core/CWStrArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Items(const CStrArray& array)
{
    std::vector<std::string> items;
    for (const CStr& s : array)
    {
        items.emplace_back(s.c_str());
    }
    return items;
}
} // namespace

TEST(StrArray, Split)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> pieces;
    };
    // Each separator ends one piece and starts another, so "," gives two empty pieces, while an
    // empty or null text gives none at all.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {",", {"", ""}}, {"abc", {"abc"}}, {"", {}}, {nullptr, {}},
    };
    for (const Case& c : cases)
    {
        CStrArray array(c.text, ',');
        EXPECT_EQ(Items(array), c.pieces) << (c.text ? c.text : "null");
        // Split returns the number of pieces it inserted, not counting any that fill a gap.
        EXPECT_EQ(CStrArray().Split(0, c.text, ','), static_cast<int32_t>(c.pieces.size()));
    }
}

TEST(StrArray, SplitInsertsAtTheIndex)
{
    CStrArray array("x,y", ',');
    EXPECT_EQ(array.Split(1, "a;b", ';'), 2);
    EXPECT_EQ(Items(array), (std::vector<std::string>{"x", "a", "b", "y"}));
    EXPECT_EQ(array.Split(6, "z", ';'), 1); // beyond the count: the gap is filled with empty strings
    EXPECT_EQ(Items(array), (std::vector<std::string>{"x", "a", "b", "y", "", "", "z"}));
    // A negative index is refused and reported as 0 pieces.
    EXPECT_EQ(array.Split(-1, "q", ';'), 0);

    // Copies share their blocks with the source and survive it.
    CStrArray copy(array);
    array.RemoveAll();
    EXPECT_EQ(Items(copy)[3], "y");
}

TEST(WStrArray, SplitAWideString)
{
    CWStrArray array(CWStr(u"\u00E9t\u00E9;;b"), u';');
    // Two adjacent separators enclose an empty piece, so the wide text gives three strings, not
    // two.
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(std::u16string(array[0].c_str()), u"\u00E9t\u00E9");
    EXPECT_EQ(array[1].GetLength(), 0);
    EXPECT_EQ(std::u16string(array[2].c_str()), u"b");
}
