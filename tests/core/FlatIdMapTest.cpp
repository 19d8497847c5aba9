#include "core/TFlatIdMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Keys of both kinds through growth, then every other one erased: the rest stay found with their values, the erased
// ones are gone, and adding them again gives new entries.
TEST(FlatIdMap, EntriesSurviveGrowthAndErasureOfTheirNeighbours)
{
    std::vector<int32_t> objects(5000);
    TFlatIdMap<const int32_t*, uint32_t> pointers;
    // Identities in order and scattered ones, whose low bits collide with the table size.
    std::vector<uint32_t> numbers;
    for (uint32_t i = 1; i <= 3000; ++i)
        numbers.push_back(i);
    for (uint32_t i = 1; i <= 2000; ++i)
        numbers.push_back(i << 16);
    TFlatIdMap<uint32_t, int32_t> identities;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        EXPECT_TRUE(pointers.TryEmplace(&objects[i], static_cast<uint32_t>(i + 1)).second);
        EXPECT_TRUE(identities.TryEmplace(numbers[i], static_cast<int32_t>(i)).second);
    }
    EXPECT_FALSE(pointers.TryEmplace(&objects[7], 99).second);
    EXPECT_EQ(*pointers.TryEmplace(&objects[7], 99).first, 8u);
    for (size_t i = 0; i < objects.size(); i += 2)
    {
        pointers.Erase(&objects[i]);
        identities.Erase(numbers[i]);
    }
    EXPECT_EQ(pointers.Size(), objects.size() / 2);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const uint32_t* value = pointers.Find(&objects[i]);
        const int32_t* identity = identities.Find(numbers[i]);
        if (i % 2 == 0)
        {
            EXPECT_EQ(value, nullptr) << i;
            EXPECT_EQ(identity, nullptr) << i;
            continue;
        }
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i + 1);
        ASSERT_NE(identity, nullptr) << i;
        EXPECT_EQ(*identity, static_cast<int32_t>(i));
    }
    EXPECT_TRUE(identities.TryEmplace(numbers[0], -5).second);
    EXPECT_EQ(*identities.Find(numbers[0]), -5);
}

// The zero key is never stored; a map made after a large one was dropped starts empty although it reuses its array.
TEST(FlatIdMap, ZeroKeyAndReusedArraysHoldNothing)
{
    {
        TFlatIdMap<uint32_t, int32_t> large;
        for (uint32_t i = 1; i <= 20000; ++i)
            large[i] = 1;
        large[0] = 7;
        EXPECT_EQ(large.Size(), 20000u);
        EXPECT_EQ(large.Find(0), nullptr);
        large.Erase(0);
        EXPECT_EQ(large.Size(), 20000u);
    }
    TFlatIdMap<uint32_t, int32_t> next;
    EXPECT_EQ(next.Find(5), nullptr);
    for (uint32_t i = 1; i <= 20000; ++i)
        ++next[i * 3];
    EXPECT_EQ(next.Size(), 20000u);
    EXPECT_EQ(next.Find(1), nullptr);
    EXPECT_EQ(*next.Find(3), 1);
}

} // namespace
