// The member tables of a side with their saved forms: type ids travel as record names.
#include "players/PlayerTables.h"

#include "players/PlayerQueueTables.h"

#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "tests/players/StreamBytes.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <string>

namespace playerstest
{
namespace
{

// Each test runs against a parameter database of a few named records, loaded before it and emptied
// after it. A type id comes from a lookup by name in the database loaded at that moment, while the
// saved tables carry the names. Tests therefore save a table, compare it with bytes built by
// Written, and may load another database before reading it back. The expected ids must be looked
// up again after each such change.
class PlayerTables : public ::testing::Test
{
protected:
    void SetUp() override { Database({"Tower", "Wall", "Bomb"}); }
    void TearDown() override { CParamDatabase::Instance().Empty(); }

    // A database of one category whose records have these names, in this order.
    static void Database(std::initializer_list<const char*> names)
    {
        std::string text = "category type 5\n";
        for (const char* name : names)
            text += std::string("record \"") + name + "\" size 1 @0 0x11\n";
        std::string error;
        // A fatal assertion returns from this helper and does not stop the calling test, which
        // would go on with whatever database is there.
        ASSERT_TRUE(LoadParTextIntoDatabase(text, &error)) << error;
    }
    // Ids are unsigned here, so a name that is not found, -1, becomes 0xFFFFFFFF.
    static uint32_t Type(const char* name) { return static_cast<uint32_t>(FindRecordByName(name)); }
};

// Little-endian words and record names, as the tables write them.
class Written
{
public:
    Written& Int(int32_t v)
    {
        // The value is made unsigned before the shift, so negative numbers give their two's
        // complement bytes: -4 becomes FC FF FF FF.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
        return *this;
    }
    Written& Name(const std::string& name)
    {
        // The length goes first and no terminator follows: "Tower" is 5, 0, 0, 0 and then five
        // characters.
        Int(static_cast<int32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(PlayerTables, LimitKeysAreSavedAsRecordNamesAndLoadSortedWhateverTheDatabase)
{
    CPlayerLimitTable limits;
    // Wall goes in first, yet Tower is expected first in the bytes, because the table orders
    // entries by key and Tower has the lower id in this database.
    limits.Insert({2, 5, Type("Wall")});
    limits.Insert({1, 3, Type("Tower")});
    const std::vector<uint8_t> bytes = SavedBytes([&](CStream& out) { limits.Save(out); });
    EXPECT_EQ(bytes, Written().Int(2).Int(0).Int(1).Int(3).Name("Tower").Int(2).Int(5).Name("Wall").bytes);

    // The records moved: the saved order is no longer the order of the ids, so the table is sorted again.
    Database({"Wall", "Tower"});
    CPlayerLimitTable loaded;
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& in) { loaded.Load(in); }), CStream::StateOk);
    ASSERT_EQ(loaded.GetSize(), 2);
    EXPECT_EQ(loaded[0].key, Type("Wall"));
    EXPECT_EQ(loaded[0].limit, 5);
    // FindExact gives an index: Tower now has the higher id and sits behind Wall.
    EXPECT_EQ(loaded.FindExact(Type("Tower")), 1);

    // A name the database lacks reads as -1, which orders last.
    Database({"Wall"});
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& in) { loaded.Load(in); }), CStream::StateOk);
    EXPECT_TRUE(loaded.IsSorted());
    // Keys compare as unsigned numbers, so the -1 of the missing Tower is the largest possible
    // key.
    EXPECT_EQ(loaded[1].key, 0xFFFFFFFFu);
    EXPECT_EQ(loaded[1].count, 1);
}

TEST_F(PlayerTables, EveryTableReadsBackWhatItWrote)
{
    CPlayerOverrideTable overrides;
    overrides.Insert({Type("Wall"), static_cast<int32_t>(Type("Tower"))});
    overrides.Insert({Type("Tower"), -1});
    CPlayerAutoUseTable autoUse;
    autoUse.Insert({Type("Tower"), 1});
    CPlayerAutoCommandTable commands;
    CPlayerAutoCommands tower;
    tower.type = Type("Tower");
    // The 8 is the grow step; the check after loading expects the nested list still to have it.
    tower.commands.SetSize(0, 8, 1);
    tower.commands.Add({12, -4});
    tower.commands.Add({7, 2});
    // The entry is moved into the table, so tower must not be read after this.
    commands.Insert(std::move(tower));
    CPlayerCommandTable disabled;
    // The numbers go in unsorted and include a negative one; -2 is expected at the front, so the
    // order is signed.
    for (int32_t n : {341, -2, 14})
        disabled.Insert(n);
    CPlayerBombList bombs;
    bombs.Add({30, 192, CShort3(0x1280, 0x0340, 0x2005), static_cast<int32_t>(Type("Bomb"))});
    CPlayerAnnouncementList announcements;
    announcements.Add({6, CShort3(-1, 2, 3), 45});

    auto saveAll = [&](CStream& out)
    {
        overrides.Save(out);
        autoUse.Save(out);
        commands.Save(out);
        disabled.Save(out);
        bombs.Save(out);
        announcements.Save(out);
    };
    const std::vector<uint8_t> bytes = SavedBytes(saveAll);
    EXPECT_EQ(LoadFromBytes(bytes,
                            [&](CStream& in)
                            {
                                // The tables share one stream, so they must load in the order they
                                // were saved. They are still full here, so the load must replace
                                // their entries, not add to them.
                                overrides.Load(in);
                                autoUse.Load(in);
                                commands.Load(in);
                                disabled.Load(in);
                                bombs.Load(in);
                                announcements.Load(in);
                            }),
              CStream::StateOk);
    // Saving again compares every written byte at once. A value lost by both Save and Load would
    // still pass, hence the direct checks that follow.
    EXPECT_EQ(SavedBytes(saveAll), bytes);
    EXPECT_EQ(overrides[overrides.FindExact(Type("Wall"))].building, static_cast<int32_t>(Type("Tower")));
    ASSERT_EQ(commands.GetSize(), 1);
    EXPECT_EQ(commands[0].commands.GetGrowBy(), 8);
    EXPECT_EQ(commands[0].commands[1].command, 7);
    EXPECT_EQ(disabled[0], -2);
    EXPECT_EQ(bombs[0].direction, 192);
    EXPECT_EQ(bombs[0].type, static_cast<int32_t>(Type("Bomb")));
    EXPECT_EQ(announcements[0].position.x, -1);

    // A bomb: delay, direction byte, position (three words), type name.
    const std::vector<uint8_t> bomb = SavedBytes([&](CStream& out) { bombs[0].Save(out); });
    EXPECT_EQ(bomb, (std::vector<uint8_t>{30, 0, 0, 0, 192, 0x80, 0x12, 0x40, 0x03, 0x05, 0x20, 4, 0, 0, 0, 'B', 'o',
                                          'm', 'b'}));
}

TEST_F(PlayerTables, ANestedListThatFailsFailsTheTable)
{
    // An automatic-command entry whose pair list claims more pairs than follow.
    const std::vector<uint8_t> bytes = Written().Int(1).Int(0).Name("Tower").Int(3).Int(0).Int(12).Int(1).bytes;
    CPlayerAutoCommandTable commands;
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& in) { commands.Load(in); }), CStream::StateNotAllowed);
    // The entry whose list failed must not stay behind half read.
    EXPECT_EQ(commands.GetSize(), 0);
}

} // namespace
} // namespace playerstest

TEST(ProductionGroupRoom, RoomIsReckonedIn64Bits)
{
    // Buildings x units per building passes 32 bits: a group with 2^12 buildings of 2^20 places still has room.
    struct Case
    {
        int32_t buildings;
        int32_t perBuilding;
        int32_t units;
    };
    // 2^12 x 2^20 is 2^32, which cut to 32 bits would be 0 and leave no room even for 5 units.
    // With 3 x 2 places, 5 units leave room and 6 do not, since a full group has none.
    for (const Case& c : {Case{1 << 12, 1 << 20, 5}, Case{1 << 12, 1 << 20, INT32_MAX}, Case{3, 2, 5}, Case{3, 2, 6},
                          Case{2, 0, 0}, Case{0, 1 << 20, 0}, Case{1 << 16, 1 << 16, 1}})
    {
        CPlayerProductionGroup group;
        group.buildingCount = c.buildings;
        group.unitsPerBuilding = c.perBuilding;
        group.unitCount = c.units;
        // Both factors are widened before multiplying; a 32-bit product would overflow first.
        const int64_t reference = int64_t{c.buildings} * int64_t{c.perBuilding};
        EXPECT_EQ(group.Capacity(), reference);
        EXPECT_EQ(group.HasRoom(), int64_t{c.units} < reference ? 1 : 0) << c.buildings << " " << c.perBuilding;
    }
}
