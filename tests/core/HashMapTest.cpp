/*
 * Fixes the hash values and the visible behaviour of the chained hash map: lookup, replacement,
 * node blocks, iteration order and the lifetime of values. The hashes are pinned as exact numbers
 * because they decide the bucket, and with it the order in which ForEach visits entries. The map
 * tests then build on this, choosing keys whose buckets follow from the hash.
 */
#include "core/CHashMap.h"
#include "core/Hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct LiveValue
{
    // Counts constructed minus destroyed objects, copies included, so a leaked or doubly destroyed
    // value shows as a wrong total.
    static int live;
    int32_t v = 0;
    LiveValue() { ++live; }
    LiveValue(const LiveValue& o) : v(o.v) { ++live; }
    LiveValue& operator=(const LiveValue&) = default;
    ~LiveValue() { --live; }
};
int LiveValue::live = 0;
} // namespace

TEST(Hash, NameHashes)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    // Each step is h = c + 33 * h on the lower-cased character: "ab" gives 98 + 33 * 97 = 3299.
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"A", 97},
        {"ab", 3299},
        {"AB", 3299},
        {"\xE9", 0xFFFFFFE9u},              // bytes from 128 up count as negative
        {"a\xE9", 0xFFFFFFE9u + 33u * 97u}, // ... and wrap around
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HashNoCase(c.text), c.hash) << c.text;
    }
    EXPECT_EQ(HashNoCase(nullptr), 0u);
    EXPECT_EQ(HashNoCaseW(u"Ab"), 3299u);
    // Wide units count as unsigned, so 233 stays 233 here, unlike the byte 0xE9 above.
    EXPECT_EQ(HashNoCaseW(u"\u00E9\u00C9"), 233u * 33u + 201u); // only A-Z fold
}

TEST(Hash, GuidAndIntegerHashes)
{
    CGuid guid;
    guid.data1 = 0x04030201;
    guid.data4[7] = 2;
    // Bytes in stored order: 01 02 03 04, then zeros, the last one 2.
    uint32_t h = 0;
    for (uint32_t b : {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2})
    {
        h = b + 33u * h;
    }
    EXPECT_EQ(HashGuid(guid), h);
    // Integer keys lose their low four bits: 15 >> 4 = 0 and 16 >> 4 = 1. The shift is unsigned,
    // so -1 gives 0x0FFFFFFF.
    EXPECT_EQ(HashInt(15), 0u);
    EXPECT_EQ(HashInt(16), 1u);
    EXPECT_EQ(CIntKeyTraits<int32_t>::Hash(-1), 0x0FFFFFFFu);
    EXPECT_EQ(CIntKeyTraits<uint16_t>::Hash(0xFFFF), 0x0FFFu);
}

TEST(HashMap, InsertLookupRemove)
{
    CIntMap<int32_t> map;
    int32_t out = 123;
    EXPECT_FALSE(map.HasHashTable());
    EXPECT_FALSE(map.Lookup(5, out));
    // A failed lookup leaves the caller's variable untouched.
    EXPECT_EQ(out, 123);
    EXPECT_FALSE(map.RemoveKey(5));

    map.SetBlockSize(3);
    for (int32_t k = 0; k < 100; ++k)
    {
        map[k * 7] = k;
    }
    EXPECT_EQ(map.GetCount(), 100);
    // 100 entries in blocks of 3 need 34 blocks, with two nodes to spare.
    EXPECT_EQ(map.GetBlockCount(), 34);
    // The table does not grow with the entries; it still has 17 buckets.
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    for (int32_t k = 0; k < 100; ++k)
    {
        ASSERT_TRUE(map.Lookup(k * 7, out));
        EXPECT_EQ(out, k);
    }
    EXPECT_EQ(map.LookupOr(1, -1), -1);
    map[14] = 1000; // set on a present key replaces, never duplicates
    EXPECT_EQ(map.GetCount(), 100);
    EXPECT_EQ(map.LookupOr(14, -1), 1000);

    // Freed nodes are reused before a new block is taken.
    EXPECT_TRUE(map.RemoveKey(0));
    EXPECT_TRUE(map.RemoveKey(7));
    map[1] = 1;
    map[2] = 2;
    EXPECT_EQ(map.GetBlockCount(), 34);

    // Starts at 2 because keys 0 and 7 are already gone.
    for (int32_t k = 2; k < 100; ++k)
    {
        EXPECT_TRUE(map.RemoveKey(k * 7));
    }
    EXPECT_TRUE(map.RemoveKey(1));
    EXPECT_TRUE(map.RemoveKey(2));
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(map.HasHashTable()) << "the last removal clears the map";
    EXPECT_EQ(map.GetBlockCount(), 0);
    // A cleared map can be filled again and takes a fresh block.
    map[3] = 3;
    EXPECT_EQ(map.GetBlockCount(), 1);
}

TEST(HashMap, NewestKeyFirstWithinABucket)
{
    CIntMap<int32_t> map;
    // Keys 0 to 15 all hash to 0, and a new entry goes to the front of its chain, so the visit
    // runs from 15 down to 0.
    for (int32_t k = 0; k < 16; ++k) // all in bucket 0
    {
        map[k] = k;
    }
    std::vector<int32_t> order;
    map.ForEach([&order](int32_t key, int32_t&) { order.push_back(key); });
    std::vector<int32_t> expected;
    for (int32_t k = 15; k >= 0; --k)
    {
        expected.push_back(k);
    }
    EXPECT_EQ(order, expected);
}

TEST(HashMap, BucketCountChangeKeepsEntries)
{
    CGuidMap<int32_t> map;
    map.InitHashTable(199);
    EXPECT_TRUE(map.HasHashTable());
    CGuid a;
    CGuid b;
    b.data4[0] = 1;
    map[a] = 1;
    map[b] = 2;
    // Changing the bucket count with entries present must move them to their new buckets, or the
    // lookups below would miss.
    map.InitHashTable(7);
    map.InitHashTable(0); // refused
    EXPECT_EQ(map.GetHashTableSize(), 7u);
    EXPECT_EQ(map.LookupOr(a, 0), 1);
    EXPECT_EQ(map.LookupOr(b, 0), 2);
}

TEST(HashMap, AddressKeys)
{
    int32_t objects[100] = {};
    CPtrMap<int32_t> map;
    for (int32_t i = 0; i < 100; ++i)
    {
        map[&objects[i]] = i;
    }
    for (int32_t i = 0; i < 100; ++i)
    {
        EXPECT_EQ(map.LookupOr(&objects[i], -1), i);
    }
    EXPECT_EQ(map.LookupOr(nullptr, -1), -1);
}

TEST(HashMap, ValuesAreDestroyedWithTheirEntries)
{
    LiveValue::live = 0;
    {
        CWordMap<LiveValue> map;
        for (uint16_t k = 0; k < 30; ++k)
        {
            map[k].v = k;
        }
        // One live value per entry: no temporary made by operator[] is left over.
        EXPECT_EQ(LiveValue::live, 30);
        map.RemoveKey(3);
        EXPECT_EQ(LiveValue::live, 29);
        map.RemoveAll();
        EXPECT_EQ(LiveValue::live, 0);
        // Refilled so that the map's destructor, at the end of this scope, has entries to destroy.
        map[1].v = 1;
        map[2].v = 2;
    }
    EXPECT_EQ(LiveValue::live, 0);
}
