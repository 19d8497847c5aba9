/*
 * Checks a sorted array of three-word records through inserts, lookups, indexing and capacity,
 * using a comparator that looks at the first word only. A helper copies out the first words so
 * that a whole order can be compared at once. One test follows four inserts record by record, the
 * other checks order and growth over 200 inserts and then empties the array.
 */
#include "script/runtime/CSortedRecordArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Orders by the first word only, so records equal in order can differ in their other words.
int ByFirstWord(const CRecord3* stored, int32_t a, int32_t, int32_t)
{
    return stored->a < a ? 1 : 0;
}

std::vector<int32_t> FirstWords(const CSortedRecordArray& array)
{
    std::vector<int32_t> words;
    for (const CRecord3& record : array)
        words.push_back(record.a);
    return words;
}

} // namespace

TEST(SortedRecordArray, InsertsAtTheLowerBoundAndFindsTheFirstEqualRecord)
{
    CSortedRecordArray array(&ByFirstWord);
    EXPECT_EQ(array.Find(7, 0, 0), -1);
    EXPECT_EQ(array.Insert(7, 0, 0), 0);
    EXPECT_EQ(array.GetCapacity(), 1); // the first insert allocates exactly one record
    EXPECT_EQ(array.Insert(2, 0, 0), 0);
    EXPECT_EQ(array.Insert(5, 0, 0), 1);
    EXPECT_EQ(array.Insert(7, 1, 1), 2); // in front of the equal record
    EXPECT_EQ(FirstWords(array), (std::vector<int32_t>{2, 5, 7, 7}));
    EXPECT_EQ(array[2], (CRecord3{7, 1, 1}));
    EXPECT_EQ(array[3], (CRecord3{7, 0, 0}));

    // No stored record holds the 9s, yet index 2 is found, the front one of the two 7s.
    EXPECT_EQ(array.Find(7, 9, 9), 2);
    EXPECT_EQ(array.Find(2, 0, 0), 0);
    EXPECT_EQ(array.Find(6, 0, 0), -1);
    EXPECT_EQ(array.Find(1, 0, 0), -1);
    EXPECT_EQ(array.Find(8, 0, 0), -1);
}

TEST(SortedRecordArray, StaysSortedThroughManyInsertsAndGrowsByTheCommonRule)
{
    CSortedRecordArray array(&ByFirstWord);
    // 101 is prime, so the first 101 keys all differ (0, 37, 74, 10 and so on) and the other 99
    // repeat earlier ones.
    for (int32_t i = 0; i < 200; ++i)
        array.Insert((i * 37) % 101, i, 0);
    ASSERT_EQ(array.GetSize(), 200);
    for (int32_t i = 1; i < array.GetSize(); ++i)
        EXPECT_LE(array[i - 1].a, array[i].a);
    EXPECT_EQ(array.GetCapacity(), 204);
    array.SetSize(0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.Find(0, 0, 0), -1);
}
