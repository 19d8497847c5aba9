/*
 * Checks that name maps find narrow and wide keys whatever the case of A to Z, and that a value
 * looked up is a copy.
 */
#include "core/NameMaps.h"

#include <gtest/gtest.h>

TEST(NameMap, KeysIgnoreCase)
{
    CNameMap<int32_t> map;
    map.InitHashTable(503);
    map["Textures\\Grass.tex"] = 1;
    map["textures\\grass.TEX"] = 2; // the same key
    map["other"] = 3;
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.LookupOr("TEXTURES\\GRASS.TEX", -1), 2);
    EXPECT_EQ(map.LookupOr("\xC9t\xE9", -1), -1);
    map["\xC9t\xE9"] = 4;
    EXPECT_EQ(map.LookupOr("\xE9t\xE9", -1), -1) << "only A-Z fold";
    EXPECT_EQ(map.LookupOr(nullptr, -1), -1);

    std::string kept;
    map.ForEach(
        [&kept](const CStr& key, int32_t value)
        {
            if (value == 2)
            {
                kept = key.c_str();
            }
        });
    EXPECT_EQ(kept, "Textures\\Grass.tex") << "the first spelling is kept";
    EXPECT_TRUE(map.RemoveKey("OTHER"));
    // Three keys were in the map: grass, other and the accented one added after the first count.
    // Removing one leaves two, which also shows that the failed lookups added nothing.
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(NameMap, WideKeysAndStringValues)
{
    CWNameMap<CStr> map;
    map[u"Key"] = CStr("value");
    CStr out;
    EXPECT_TRUE(map.Lookup(u"kEY", out));
    EXPECT_STREQ(out, "value");
    EXPECT_FALSE(map.Lookup(u"keys", out));
    map.RemoveAll();
    EXPECT_STREQ(out, "value") << "the copy outlives the map's own string";
}
