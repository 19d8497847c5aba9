// The tables of a computer player: the growth rule, sorted insertion before equal keys, look-up by bisection,
// records that keep their references when they move, and the release of what they hold.
#include "ai/AIRecords.h"
#include "core/CMemoryStream.h"
#include "tests/ai/AITestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace aitest
{
namespace
{

using AITable = AIFixture;

// The record takes references of its own and leaves the caller's alone; either pointer may be
// null. Passed as a temporary, it drops its references at the end of the statement, so counts read
// afterwards include only the table's.
CAIWatchedCell Watched(int32_t key, CGeneric* a, CGeneric* b)
{
    CAIWatchedCell cell;
    cell.cellKey = key;
    cell.object.Reset(a);
    cell.secondObject.Reset(b);
    return cell;
}

std::vector<int32_t> Keys(const CAIWatchedCellTable& table)
{
    std::vector<int32_t> keys;
    for (const CAIWatchedCell& cell : table)
        keys.push_back(cell.cellKey);
    return keys;
}

TEST_F(AITable, SortedInsertionKeepsTheOrderAndTheMovedRecordsReferences)
{
    auto* a = new Unit();
    auto* b = new Unit();
    {
        // The inner block ends the table's life before the counts are read again below.
        CAIWatchedCellTable table;
        EXPECT_EQ(table.InsertSorted(Watched(50, a, b)), 0);
        EXPECT_EQ(table.GetSize(), 1);
        // InsertSorted returns the index the record went to: 80 is above 50, so it lands at 1, the
        // end.
        EXPECT_EQ(table.InsertSorted(Watched(80, b, nullptr)), 1);
        // Smaller than every key: every record moves up one slot and keeps its references.
        EXPECT_EQ(table.InsertSorted(Watched(-5, a, a)), 0);
        EXPECT_EQ(Keys(table), (std::vector<int32_t>{-5, 50, 80}));
        EXPECT_EQ(table[1].object.Get(), a);
        EXPECT_EQ(table[1].secondObject.Get(), b);
        EXPECT_EQ(table[2].object.Get(), b);
        // The test, the three records: a 1 + 3, b 1 + 2.
        EXPECT_EQ(a->GetRefCount(), 4);
        EXPECT_EQ(b->GetRefCount(), 3);
        // Cell keys compare signed.
        EXPECT_EQ(table.LowerBound(Watched(0x7FFFFFFF, nullptr, nullptr)), 3);
        EXPECT_EQ(table.LowerBound(Watched(INT32_MIN, nullptr, nullptr)), 0);
    }
    // Destroying the table released both references of every record.
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    // Only the reference from new is left, so the test gives it up itself.
    a->Release();
    b->Release();
}

TEST_F(AITable, AnEqualKeyGoesBeforeThePresentOneAndFindAnswersOnlyPresentKeys)
{
    CAIUnitTypeTable table;
    for (uint32_t type : {30u, 10u, 0x80000000u, 20u})
    {
        CAIUnitType record;
        record.type = type;
        table.InsertSorted(record);
    }
    // First word unsigned: 0x80000000 comes last.
    std::vector<uint32_t> types;
    for (const CAIUnitType& record : table)
        types.push_back(record.type);
    EXPECT_EQ(types, (std::vector<uint32_t>{10, 20, 30, 0x80000000u}));

    // The price tells the two records of key 20 apart. The new one takes index 1 and pushes the
    // older, whose price is still 0, to index 2.
    CAIUnitType equal;
    equal.type = 20;
    equal.price = 99;
    EXPECT_EQ(table.InsertSorted(equal), 1);
    EXPECT_EQ(table[1].price, 99);
    EXPECT_EQ(table[2].price, 0);

    struct Case
    {
        uint32_t key;
        int32_t found;
    };
    // The table now holds 10, 20, 20, 30, 0x80000000, so 20 is found at the first of its pair and
    // 0x80000000 at 4. The absent keys cover three places: 25 falls between records, 5 before the
    // first, and 0x90000000 after the last, where there is no record to compare with.
    for (const Case& c :
         {Case{10, 0}, Case{20, 1}, Case{25, -1}, Case{5, -1}, Case{0x90000000u, -1}, Case{0x80000000u, 4}})
    {
        CAIUnitType key;
        key.type = c.key;
        EXPECT_EQ(table.Find(key), c.found) << c.key;
    }
}

TEST_F(AITable, OrdersSortByPriorityThenByAge)
{
    CAIOrderTable orders;
    struct Made
    {
        int32_t priority;
        uint32_t tick;
    };
    // Higher priorities come first and compare signed, so -2 ends up last. Within one priority the
    // smaller tick comes first and compares unsigned: 0xF0000000 follows 10, while a signed
    // comparison would put it in front.
    for (const Made& m : {Made{1, 10}, Made{5, 30}, Made{5, 20}, Made{1, 0xF0000000u}, Made{-2, 1}, Made{5, 20}})
    {
        CAIOrder order;
        order.priority = m.priority;
        order.creationTick = m.tick;
        // The size before the insertion serves as id, so an id tells when the order was made,
        // whatever slot it moves to.
        order.id = static_cast<int32_t>(orders.GetSize());
        orders.InsertSorted(order);
    }
    std::vector<int32_t> ids;
    for (const CAIOrder& order : orders)
        ids.push_back(order.id);
    // The second order of priority 5 at tick 20 goes before the first.
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 2, 1, 0, 3, 4}));
}

TEST_F(AITable, GrowthFollowsTheArrayRuleAndNewSlotsHoldTheDefaults)
{
    CAIFootprintClassTable table;
    // The first allocation is exact. Going from 1 to 2 then adds a step of 4 slots to the
    // capacity, 1 + 4 = 5, rather than just the one needed.
    table.SetSize(1);
    EXPECT_EQ(table.GetCapacity(), 1);
    table.SetSize(2);
    EXPECT_EQ(table.GetCapacity(), 5);
    // Slot 1 came from the growth. Its defaults are not zero, so merely clearing the new memory
    // would fail here.
    EXPECT_EQ(table[1].roadSide, 1);
    EXPECT_EQ(table[1].ringMax, 5);

    CAIOrderTable orders;
    orders.SetSize(1);
    const CAIOrder& order = orders[0];
    EXPECT_EQ(order.kind, 0);
    EXPECT_EQ(order.id, -1);
    EXPECT_EQ(order.type, -1);
    EXPECT_EQ(order.siteX, -1);
    EXPECT_EQ(order.hintLevel, -1);
    EXPECT_EQ(order.requiredDirection, -1);
    EXPECT_EQ(order.producer, -1);

    CAIRouteTable routes;
    routes.SetSize(1);
    EXPECT_EQ(routes[0].enemy, -1);
    CAIUnitTypeTable units;
    units.SetSize(1);
    EXPECT_EQ(units[0].type, 0xFFFFFFFFu);
    EXPECT_EQ(units[0].unitClass, CAIUnitType::ClassUnfit);
    EXPECT_EQ(units[0].producer, -1);
    CAIEquipmentTypeTable equipment;
    equipment.SetSize(1);
    EXPECT_EQ(equipment[0].categoryKey, 0xFFFFFFFFu);
    EXPECT_EQ(equipment[0].producer, -1);
    CAIBuildingTypeTable buildings;
    buildings.SetSize(1);
    EXPECT_EQ(buildings[0].category, 0xFFFFFFFFu);
    EXPECT_EQ(buildings[0].templateObject.Get(), nullptr);
}

TEST_F(AITable, AStoredGrowthStepOfMinusOneKeepsTheTablesOwn)
{
    CAIRouteTable saved;
    // The second argument is the growth step, which is saved along with the records.
    saved.SetSize(2, 7);
    saved[1].path.Add(CShort3(1, 2, 3));
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream writer(&block, &size, CStream::ModeWrite);
        saved.Save(writer);
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    // The growth step is the second word of the saved table. The cases below overwrite that word,
    // so the test stops here if it lies elsewhere.
    ASSERT_EQ(GetInt(bytes, 4), 7);
    struct Case
    {
        int32_t stored;
        int32_t expected;
    };
    // A stored 7 replaces the loading table's step of 3; a stored -1 leaves the 3 in place.
    for (const Case& c : {Case{7, 7}, Case{-1, 3}})
    {
        PutInt(bytes, 4, c.stored);
        CAIRouteTable loaded;
        loaded.SetSize(0, 3);
        int32_t length = static_cast<int32_t>(bytes.size());
        // The stream takes the address of the block pointer and of the length, so each case reads
        // from a heap copy of its own, freed only after the reader is gone.
        auto* copy = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        {
            CMemoryStream reader(&copy, &length, CStream::ModeRead);
            EXPECT_EQ(loaded.Load(reader), 1);
            EXPECT_TRUE(reader.IsGood());
        }
        delete[] copy;
        EXPECT_EQ(loaded.GetGrowBy(), c.expected) << c.stored;
        // Stops before the indexing below if the two records did not arrive.
        ASSERT_EQ(loaded.GetSize(), 2);
        EXPECT_EQ(loaded[1].path[0], CShort3(1, 2, 3));
        EXPECT_EQ(loaded[0].enemy, -1);
    }
}

// Several records are written in another order than their fields'; the bytes are checked word by word here, so that
// the writer and the reader cannot hide each other's faults.
template <class Record>
std::vector<uint8_t> RecordBytes(const Record& record)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream writer(&block, &size, CStream::ModeWrite);
        record.Save(writer);
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    // Four bytes a word, lowest byte first. The bytes are put together without the stream classes,
    // so the expectation does not depend on the code under test.
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (int32_t word : words)
    {
        PutInt(bytes, at, word);
        at += 4;
    }
    return bytes;
}

TEST_F(AITable, RecordsAreWrittenInTheirStreamOrder)
{
    CAIFootprintClass footprint;
    footprint.width = 3;
    footprint.depth = 2;
    footprint.ringMin = 7;
    footprint.ringMax = 9;
    footprint.roadSegments.Add(CShort3(1, 2, 3));
    EXPECT_EQ(RecordBytes(footprint),
              []
              {
                  // The last two words, 1 and 0, are the size and growth step of roadSegments. Its
                  // one element follows as three 16-bit values, six bytes, and only then come
                  // ringMin 7 and ringMax 9.
                  std::vector<uint8_t> bytes = Words({3, 2, 1, 0, 0, 1, 0});
                  for (uint8_t b : {1, 0, 2, 0, 3, 0})
                      bytes.push_back(b);
                  const std::vector<uint8_t> tail = Words({7, 9});
                  bytes.insert(bytes.end(), tail.begin(), tail.end());
                  return bytes;
              }());

    // Distinct values make two swapped fields show up. The type and the producer keep their
    // defaults and account for the two 0 words, the first and the fourth.
    CAIUnitType unit;
    unit.unitClass = CAIUnitType::ClassBuilder;
    unit.price = 40;
    unit.rating = 5;
    unit.count = 6;
    unit.inProduction = 7;
    unit.limitA = 8;
    unit.limitB = 9;
    // Types without a record are names of length 0.
    EXPECT_EQ(RecordBytes(unit), Words({0, 1, 40, 0, 5, 6, 7, 8, 9}));

    CAIRoute route;
    route.crossing = 1;
    route.reached = 2;
    route.enemy = 3;
    std::vector<uint8_t> routeBytes(12, 0);
    // The three fields are followed by the size and growth step of the empty path, both 0.
    const std::vector<uint8_t> routeTail = Words({1, 2, 3, 0, 0});
    routeBytes.insert(routeBytes.end(), routeTail.begin(), routeTail.end());
    EXPECT_EQ(RecordBytes(route), routeBytes);

    // The last value takes a single byte, and 128 fits there only unsigned. The record is 4 + 6 +
    // 1 = 11 bytes long, without padding.
    const CAILostBuilding lost{0x50000, CShort3(4, 5, 6), 128};
    std::vector<uint8_t> lostBytes = Words({0x50000});
    for (uint8_t b : {4, 0, 5, 0, 6, 0, 128})
        lostBytes.push_back(b);
    EXPECT_EQ(RecordBytes(lost), lostBytes);
}

} // namespace
} // namespace aitest
