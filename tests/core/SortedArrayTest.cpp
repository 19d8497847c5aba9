/*
 * Compares the order CSortedArray gives with std::sort and with results written out by hand. The
 * Sorted helper fills an array, sorts all of it and hands back a plain vector. The range test
 * keeps one array throughout, so each step starts from the order the step before left.
 */
#include "core/CSortedArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<int32_t> Sorted(std::vector<int32_t> values, CSortedArray<int32_t>::LessFn less = nullptr)
{
    CSortedArray<int32_t> array(less);
    for (int32_t v : values)
    {
        array.Add(v);
    }
    array.Sort();
    return std::vector<int32_t>(array.begin(), array.end());
}

// A nonzero result puts a before b, so using a > b as the less function sorts in descending order.
int Greater(const int32_t& a, const int32_t& b)
{
    return a > b;
}

int Always(const int32_t&, const int32_t&)
{
    return 1;
}
} // namespace

TEST(SortedArray, SortsLikeTheStandardLibrary)
{
    std::vector<std::vector<int32_t>> cases = {{}, {5}, {3, 3, 3, 3}, {2, 1}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}};
    // The fixed seed repeats the same values on each run. They lie in 0 to 49, so 64 and 1000
    // values must contain duplicates, and none is negative, which lets the default order agree
    // with std::sort.
    uint32_t state = 12345;
    for (int n : {7, 64, 1000})
    {
        std::vector<int32_t> values;
        for (int i = 0; i < n; ++i)
        {
            state = state * 214013u + 2531011u;
            values.push_back(static_cast<int32_t>((state >> 16) % 50));
        }
        cases.push_back(values);
    }
    for (const auto& values : cases)
    {
        std::vector<int32_t> expected = values;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Sorted(values), expected) << values.size() << " values";
        std::sort(expected.begin(), expected.end(), std::greater<>());
        EXPECT_EQ(Sorted(values, &Greater), expected);
    }
}

TEST(SortedArray, DefaultOrderIsTheFirstWordUnsigned)
{
    // As an unsigned word -1 is 0xFFFFFFFF, so it sorts last.
    EXPECT_EQ(Sorted({-1, 1, 0}), (std::vector<int32_t>{0, 1, -1}));
}

TEST(SortedArray, PartialRangesAndBadInput)
{
    CSortedArray<int32_t> array;
    for (int32_t v : {9, 8, 7, 6, 5})
    {
        array.Add(v);
    }
    // Both bounds are inclusive: indexes 1 to 3 hold 8, 7, 6 and become 6, 7, 8.
    array.Sort(1, 3);
    EXPECT_EQ((std::vector<int32_t>(array.begin(), array.end())), (std::vector<int32_t>{9, 6, 7, 8, 5}));
    array.Sort(-1, 3); // out of range: unchanged
    array.Sort(0, 5);
    EXPECT_EQ((std::vector<int32_t>(array.begin(), array.end())), (std::vector<int32_t>{9, 6, 7, 8, 5}));

    array.SetLess(&Always); // no order at all: must still end
    array.Sort();
    EXPECT_EQ(array.GetSize(), 5);
}
