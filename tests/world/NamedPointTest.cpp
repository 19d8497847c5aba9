/*
 * Exercises a world's named points: points grouped under a name, each found by a signed key, and
 * written to and read from a byte stream. The tests set points through the world, then check them
 * by lookup, by stored key order, or by the exact bytes saved. Positions are set relative to the
 * world but come back with its origin added. Hand-made byte lists cover what normal calls do not
 * produce, such as keys out of order and counts that do not fit the data.
 */
#include "tests/world/WorldFixture.h"

#include <cstring>
#include <vector>

namespace
{

using NamedPointTest = WorldFixture;

// Keys in the order they are stored under a name.
std::vector<int32_t> Keys(CW& world, const char* name)
{
    // An unknown name and a name without points both give an empty result, so a test that must
    // tell them apart calls FindGroup itself.
    std::vector<int32_t> keys;
    if (const CNamedPointList* group = world.GetNamedPoints().FindGroup(name))
    {
        for (const SPointRecord& point : group->points)
            keys.push_back(point.key);
    }
    return keys;
}

TEST_F(NamedPointTest, PointsAreFoundByNameIgnoringCaseAndBySignedKey)
{
    world->SetNamedPoint("START", 3, 1, 2, 3, 64);
    // The smaller key is added second: it must still be stored first, which an unsigned comparison
    // of keys would not do.
    world->SetNamedPoint("START", -5, 10, 20, 30, 128);
    world->SetNamedPoint("Exit", 0, 4, 4, 0, 0);
    EXPECT_EQ(Keys(*world, "start"), (std::vector<int32_t>{-5, 3}));
    int32_t x = 0, y = 0, z = 0, heading = 0;
    ASSERT_EQ(world->GetNamedPoint("start", -5, x, y, z, heading), 1);
    // The world lies at (64, 0): positions come back in the shared space.
    EXPECT_EQ(x, 74);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(z, 30);
    EXPECT_EQ(heading, 128);

    // The value 99 marks the outputs, so the sum of 396 below shows that a failed lookup writes
    // none of them.
    x = y = z = heading = 99;
    EXPECT_EQ(world->GetNamedPoint("start", 4, x, y, z, heading), 0);
    EXPECT_EQ(world->GetNamedPoint("nowhere", 3, x, y, z, heading), 0);
    EXPECT_EQ(x + y + z + heading, 4 * 99);
    // The empty map's unnamed list, then the two names.
    EXPECT_EQ(world->GetNamedPoints().GetSize(), 3);
}

TEST_F(NamedPointTest, OverwritingAndRemovingKeepOrderAndName)
{
    for (int32_t key : {7, -1, 2})
        world->SetNamedPoint("Way", key, key, 0, 0, 0);
    // An existing key is overwritten in place, even through another spelling of the name, so no
    // second record with key 2 appears. Its x then reads back as 50 + 64 = 114.
    world->SetNamedPoint("WAY", 2, 50, 60, 70, 80);
    EXPECT_EQ(Keys(*world, "way"), (std::vector<int32_t>{-1, 2, 7}));
    int32_t x = 0, y = 0, z = 0, heading = 0;
    ASSERT_EQ(world->GetNamedPoint("Way", 2, x, y, z, heading), 1);
    EXPECT_EQ(x, 114);
    EXPECT_EQ(heading, 80);

    world->RemoveNamedPoint("way", 2);
    // Key 3 was not set; removing it must leave the other points alone.
    world->RemoveNamedPoint("way", 3);
    EXPECT_EQ(Keys(*world, "Way"), (std::vector<int32_t>{-1, 7}));
    world->RemoveNamedPoint("way", -1);
    world->RemoveNamedPoint("way", 7);
    // Removing the last point keeps the name: the size of 2 is the unnamed list plus this one.
    ASSERT_NE(world->GetNamedPoints().FindGroup("Way"), nullptr);
    EXPECT_EQ(world->GetNamedPoints().GetSize(), 2);
}

TEST_F(NamedPointTest, ListRoundTripsAndCopiesGroups)
{
    world->SetNamedPoint("A", 1, 1, 2, 3, 4);
    world->SetNamedPoint("Bb", -2, 5, 6, 7, 8);
    world->SetNamedPoint("Bb", 9, 0, 0, 0, 0);
    const std::vector<uint8_t> bytes = SavedBytes(world->GetNamedPoints());
    // 8 + the empty map's unnamed list (4 + 8) + (4 + 1 + 8 + 20) + (4 + 2 + 8 + 40)
    EXPECT_EQ(bytes.size(), 107u);
    CW copy;
    EXPECT_EQ(LoadFromBytes(copy.GetNamedPoints(), bytes), CStream::StateOk);
    EXPECT_EQ(Keys(copy, "bb"), (std::vector<int32_t>{-2, 9}));
    int32_t x = 0, y = 0, z = 0, heading = 0;
    ASSERT_EQ(copy.GetNamedPoint("a", 1, x, y, z, heading), 1);
    // 1 + 2 + 3 + 4: the stream holds the position without the first world's origin of 64.
    EXPECT_EQ(x + y + z + heading, 10);

    CNamedPointList group;
    CW::CopyNamedPointGroup(group, *world->GetNamedPoints().FindGroup("bb"));
    // Changing the source after the copy shows that the group owns its points: key 9, at index 1,
    // still has x 0.
    world->SetNamedPoint("Bb", 9, 1, 1, 1, 1);
    EXPECT_EQ(group.name, CStr("Bb"));
    ASSERT_EQ(group.points.GetSize(), 2);
    EXPECT_EQ(group.points[1].x, 0);
}

// Hand-made bytes: one name "P" with keys 8, -4, 3 in that order.
std::vector<uint8_t> UnsortedList()
{
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](int32_t v)
    {
        PutInt(bytes, v);
    };
    // The name count is at offset 0, the name's length at 8, its letter at 12 and the point count
    // at 13.
    put(1);
    put(0);
    put(1);
    bytes.push_back('P');
    put(3);
    put(0);
    for (int32_t key : {8, -4, 3})
    {
        // A record is five integers, 20 bytes: key, x, y, z, heading.
        put(key);
        put(key * 10);
        put(0);
        put(0);
        put(0);
    }
    return bytes;
}

TEST_F(NamedPointTest, PointsKeepTheStreamsOrderAndSaveAsTheyWereRead)
{
    const std::vector<uint8_t> bytes = UnsortedList();
    ASSERT_EQ(LoadFromBytes(world->GetNamedPoints(), bytes), CStream::StateOk);
    EXPECT_EQ(Keys(*world, "p"), (std::vector<int32_t>{8, -4, 3}));
    EXPECT_EQ(SavedBytes(world->GetNamedPoints()), bytes);
    // The search takes the points as ordered: here it reaches 3 and misses the keys out of order.
    int32_t x = 0, y = 0, z = 0, heading = 0;
    // A search by halves starts at -4 and goes right for both keys: it meets 3, but never looks
    // left at 8.
    EXPECT_EQ(world->GetNamedPoint("P", 3, x, y, z, heading), 1);
    EXPECT_EQ(x, 64 + 30);
    EXPECT_EQ(world->GetNamedPoint("P", 8, x, y, z, heading), 0);
}

TEST_F(NamedPointTest, ADamagedPointArrayKeepsItsNameAndTheNamesAfterIt)
{
    // Three names; the point count of the first does not fit the data.
    std::vector<uint8_t> bytes;
    PutInt(bytes, 3);
    PutInt(bytes, -1);
    for (const char* name : {"P", "Q", "R"})
    {
        PutInt(bytes, 1);
        bytes.push_back(static_cast<uint8_t>(name[0]));
        // A thousand points would need 20000 bytes, far more than follow.
        PutInt(bytes, name[0] == 'P' ? 1000 : 0);
        PutInt(bytes, -1);
    }
    EXPECT_EQ(LoadFromBytes(world->GetNamedPoints(), bytes), CStream::StateNotAllowed);
    const CNamedPointListArray& list = world->GetNamedPoints();
    // The list has its three entries even though loading fails in the first one.
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list[0].name, CStr("P"));
    for (int32_t i = 0; i < list.GetSize(); ++i)
        EXPECT_EQ(list[i].points.GetSize(), 0) << i;
    EXPECT_TRUE(list[1].name.IsEmpty());
    EXPECT_TRUE(list[2].name.IsEmpty());
}

TEST_F(NamedPointTest, BadCountsLeaveTheListEmptyInState2)
{
    world->SetNamedPoint("Old", 1, 0, 0, 0, 0);
    struct Case
    {
        size_t offset; // of the count to damage
        int32_t value;
        // Entries left after the failed load: none for a bad name count, one for a bad point
        // count, as the name precedes it.
        int32_t names;
    };
    // The name count itself, then the point count of the only name.
    const Case cases[] = {{0, -1, 0}, {0, 1000, 0}, {13, -2, 1}, {13, 4, 1}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = UnsortedList();
        // Offset 13 is not aligned for an integer, hence the byte copy.
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        EXPECT_EQ(LoadFromBytes(world->GetNamedPoints(), bytes), CStream::StateNotAllowed)
            << c.offset << " " << c.value;
        EXPECT_EQ(world->GetNamedPoints().GetSize(), c.names);
        // Even a failed load discards what the list held before.
        EXPECT_EQ(world->GetNamedPoints().FindGroup("Old"), nullptr);
        EXPECT_TRUE(Keys(*world, "P").empty());
    }
}

} // namespace
