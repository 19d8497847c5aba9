// Searches over the rings of buckets: the ring list, the candidate filter, the best target and its early stop, the
// objects near a position with the shared found-object list, the preferred enemy, artefacts and per-side counts.
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "objects/CircleTables.h"
#include "objects/active/CFoundObjectList.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace
{

// Place() looks these records up by name. Ghostly differs from Unit in fields 60 and 61, and the
// candidate filter is expected to leave it out. Chest names Sword in field 68 before Sword itself
// is defined; the artefact test reads it back as the carried equipment type.
constexpr const char* kSearchTypes = R"(
category type 5
record "Unit" size 135 @0 0x300111 @1 "M1" @23 100 @60 5 @109 "Anim"
record "Hall" size 92 @0 0x10111 @1 "M1" @23 100
record "Ghostly" size 135 @0 0x300111 @1 "M1" @23 100 @61 2 @109 "Anim"
record "Anim" size 1
record "Rock" size 92 @0 0x211 @1 "M1" @23 100 @34 512
record "Relic" size 92 @0 0x14040211 @1 "M1" @23 100
record "Chest" size 92 @0 0x34040211 @1 "M1" @23 100 @68 "Sword"
category type 4
record "Sword" size 40 @0 0x121 @1 "M1"
)";

// A unit whose answers to the search code are set by the test: the attack score per target and the
// equipment it would take.
class SearchUnit : public CMoveable
{
public:
    int32_t IsFlyingKind() override { return flying; }
    int32_t AttackScoreAgainst(CGeneric* target, int32_t) const override
    {
        const auto found = scores.find(target);
        // A target without an entry scores 0, which is how a test marks something the unit cannot
        // usefully attack.
        return found != scores.end() ? found->second : 0;
    }
    int32_t CanTakeBetterEquipment(int32_t typeId, int32_t) override { return typeId == wanted ? 1 : 0; }

    void SetKind(uint16_t kind) { m_wMovementKind = kind; }

    int32_t flying = 0;
    // With -1 the unit wants no real equipment type until a test sets one.
    int32_t wanted = -1;
    std::map<CGeneric*, int32_t> scores;
};

class SearchHall : public CBuilding
{
};

// Artefacts and rocks lie on the map without a player.
template <class Base>
class UnownedObject : public Base
{
public:
    bool CountsAsUnowned() override { return true; }
};

CShort3 SearchCell(int32_t x, int32_t y)
{
    CShort3 position;
    position.SetU(CellCentre(x), CellCentre(y), 0);
    return position;
}

} // namespace

// Sets up a world of 256 by 256 cells, four computer players and one searching unit of side 0.
// Tests add objects through Place(), run a search from the searcher and read either its result or
// the shared found list. The fixture keeps its own list of what was placed, so an object taken off
// the map in the middle of a test is still released at the end.
class ObjectSearch : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kSearchTypes);
        m_world = AddWorld(0);
        m_world->m_rect = CInt4(0, 0, 256, 256);
        for (int32_t n = 0; n < 4; ++n)
            m_players[n] = AddPlayer(n, CGamePlayer::ControlComputer, 0);
        // Side 0: side 1 an ally, side 2 neutral, side 3 the enemy.
        m_players[0]->GetGamePlayer()->MakeAlly(0x2);
        // The masks hold one bit per player: 0x2 is side 1 and 0x4 is side 2. Side 3 is in neither
        // and so stays hostile.
        m_players[0]->GetGamePlayer()->MakeNeutral(0x4);
        // Buckets are four cells wide, so cell (34, 34) lies in bucket (8, 8). The distances and
        // rings in the tests are counted from there.
        m_searcher = Place("Unit", 0, 34, 34);
    }
    void TearDown() override
    {
        // The found list is shared and outlives a test. It is emptied before the objects it points
        // to are released.
        CActive::ClearFound();
        for (CMapObject* object : m_objects)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        ObjectFixture::TearDown();
    }

    // An object of a type at a cell, seen by side 0 unless told otherwise.
    template <class T = SearchUnit>
    T* Place(const char* type, int32_t player, int32_t x, int32_t y, bool seen = true)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        // A negative number leaves the object without a player, as for rocks and artefacts.
        if (player >= 0)
            object->SetPlayer(m_players[player]);
        // On the map without cell marks, several to a cell where a case wants them.
        object->CMapObject::CreatePos(x, y, 0, 0, 0, 0);
        if (seen)
            object->SetPlayerMask(static_cast<uint16_t>(object->GetPlayerMask() | 0x1));
        m_objects.push_back(object);
        return object;
    }
    static std::vector<CGeneric*> Found()
    {
        std::vector<CGeneric*> found;
        // A search leaves the reading position at the end of the list, so without this call
        // NextFound() would answer null at once.
        CActive::RewindFound();
        while (CGeneric* object = CActive::NextFound())
            found.push_back(object);
        return found;
    }

    CW* m_world = nullptr;
    CPlayer* m_players[4] = {};
    SearchUnit* m_searcher = nullptr;
    std::vector<CMapObject*> m_objects;
};

TEST(CircleRings, OwnBucketThenItsNeighboursThenOutwards)
{
    const CShort3Array& rings = circletables::GetRingOffsets();
    const std::vector<std::pair<int32_t, int32_t>> first = {{0, 0},  {1, 1},  {0, 1},  {-1, 1}, {1, 0},
                                                            {-1, 0}, {1, -1}, {0, -1}, {-1, -1}};
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(rings[static_cast<int32_t>(i)].x, first[i].first) << i;
        EXPECT_EQ(rings[static_cast<int32_t>(i)].y, first[i].second) << i;
        EXPECT_EQ(rings[static_cast<int32_t>(i)].z, i == 0 ? 0 : 1) << i;
    }
    // Ring 2 starts with the straight offsets (200), later-generated first.
    EXPECT_EQ(rings[9].x, 0);
    EXPECT_EQ(rings[9].y, 2);
    EXPECT_EQ(rings[12].x, 0);
    EXPECT_EQ(rings[12].y, -2);
    EXPECT_EQ(circletables::GetRingCount(0), 1);
    EXPECT_EQ(circletables::GetRingCount(1), 9);
    // From radius 31 on the whole table is taken, so larger radii cannot read past its end.
    EXPECT_EQ(circletables::GetRingCount(40), rings.GetSize());
    EXPECT_EQ(circletables::GetRingCount(31), rings.GetSize());
    // Radius r takes the offsets up to r buckets away, those just beyond r (ring r) excepted: radius 2 takes the four
    // straight offsets at 2 but not (1, 2).
    EXPECT_EQ(circletables::GetRingCount(2), 13);
    // The cut may fall inside a ring. For radius 2 the 13 offsets are the own bucket, the 8 of
    // ring 1 and 4 of ring 2, while offset 13 is of ring 2 as well; hence both bounds allow
    // equality. Radius 31 is left out because its count equals the table size and rings[count]
    // would be out of range.
    for (int32_t r = 1; r < 31; ++r)
    {
        const int32_t count = circletables::GetRingCount(r);
        EXPECT_LE(rings[count - 1].z, r);
        EXPECT_GE(rings[count].z, r);
    }
    // Ring numbers must not fall along the table: a search that stops at a ring's end relies on
    // nothing nearer coming later.
    for (int32_t i = 1; i < rings.GetSize(); ++i)
        EXPECT_LE(rings[i - 1].z, rings[i].z);
}

// Places one object for each reason to be accepted or refused, all within one bucket of the
// searcher, then checks which of them each pair of filter and player mask finds. In the player
// mask 1 brings the enemy, 2 the ally and 4 the neutral side.
TEST_F(ObjectSearch, TheCandidateFilter)
{
    SearchUnit* enemy = Place("Unit", 3, 36, 34);
    SearchUnit* flyer = Place("Unit", 3, 36, 36);
    flyer->SetKind(CMoveable::MovementFlying);
    SearchUnit* refused = Place("Unit", 3, 33, 36);
    // This state bit alone keeps the unit out of all the results below; otherwise it is an
    // ordinary enemy on the ground.
    refused->m_dwUnitState = 0x200;
    Place("Ghostly", 3, 33, 33);
    SearchUnit* unseen = Place("Unit", 3, 35, 36, false);
    SearchHall* hall = Place<SearchHall>("Hall", 3, 30, 30);
    SearchHall* site = Place<SearchHall>("Hall", 3, 38, 30);
    // State 6 moves a building from filter bit 0x10 to 0x100, where the rock is found too.
    site->SetBuildingState(6);
    SearchHall* armed = Place<SearchHall>("Hall", 3, 30, 38);
    // A tower unit makes the building count under 0x01 like a unit, while it still answers to 0x10
    // as a building.
    armed->SetTowerUnit(enemy);
    auto* rock = Place<UnownedObject<CPassive>>("Rock", -1, 38, 38);
    SearchUnit* friendly = Place("Unit", 1, 35, 35);
    SearchUnit* neutral = Place("Unit", 2, 33, 35);
    // The armed building gets an attack score because one without it can be passed over, as the
    // end of EnemyPreferences shows.
    m_searcher->scores[armed] = 5;

    struct Case
    {
        uint32_t filter;
        uint32_t players;
        std::set<CGeneric*> found;
    };
    // Bits add up: 0x03 finds what 0x01 finds and the flyer as well. The searcher belongs to side
    // 0 and is absent even when all four player bits are set.
    const Case cases[] = {
        {0x01, 1, {enemy, armed}},
        {0x03, 1, {enemy, flyer, armed}},
        {0x10, 1, {hall, armed}},
        {0x100, 1, {site, rock}},
        {0x01, 2, {friendly}},
        {0x01, 4, {neutral}},
        {0x01, 8, {}},
        {0x01, 15, {enemy, armed, friendly, neutral}},
        {0x200, 1, {rock}},
    };
    for (const Case& c : cases)
    {
        m_searcher->FindObjectsNearSelf(c.filter, c.players, 4);
        const auto found = Found();
        // Compared as sets, since the order of finding depends on the buckets and is not the
        // matter here.
        EXPECT_EQ(std::set<CGeneric*>(found.begin(), found.end()), c.found) << std::hex << c.filter << " " << c.players;
    }
    (void)unseen;
}

TEST_F(ObjectSearch, TheTerrainClassPicksTheFilterBit)
{
    SearchUnit* walker = Place("Unit", 3, 36, 34);
    SearchUnit* swimmer = Place("Unit", 3, 37, 34);
    swimmer->SetKind(2);
    m_searcher->FindObjectsNearSelf(0x08, 1, 4);
    // The unit of kind 2 answers to 0x08 and also to 0x01 below, while the walker answers to 0x01
    // alone; so the first search gives one object and the second gives both.
    EXPECT_EQ(Found(), std::vector<CGeneric*>{swimmer});
    m_searcher->FindObjectsNearSelf(0x01, 1, 4);
    EXPECT_EQ(Found().size(), 2u);
    // Movement kind 1 is tested only on ground of types 0 to 7 without bit 3 of the cell byte.
    walker->SetKind(1);
    // This is the walker's own cell. With the bit set, 0x08 finds it beside the swimmer, two
    // instead of one.
    CellLayers().flags[CellIndex(36, 34)] = 0x8;
    m_searcher->FindObjectsNearSelf(0x08, 1, 4);
    EXPECT_EQ(Found().size(), 2u);
}

TEST_F(ObjectSearch, TheBestTargetStopsAfterTheRingOfItsFind)
{
    // Buckets: the searcher at cell (35, 34) in (8, 8); 7 cells away in (9, 9), the first of ring 1, and 5.5 cells
    // away in (7, 7), its last; 5 cells away in (10, 8) on ring 2, which the search no longer visits.
    SearchUnit* searcher = Place("Unit", 0, 35, 34);
    SearchUnit* ringOneFirst = Place("Unit", 3, 39, 39);
    SearchUnit* ringOneLast = Place("Unit", 3, 31, 31);
    SearchUnit* ringTwo = Place("Unit", 3, 40, 34);
    // The distances fit the longer axis plus half the shorter: 5 + 4/2 = 7 and 4 + 3/2 = 5.5. The
    // first find does not end the search at once: ring 1 is finished, which lets the nearer 5.5
    // replace the 7. The unit 5 cells away on ring 2 loses although it is nearest of all.
    EXPECT_EQ(searcher->FindTarget(0x1F, 1, CActive::CriterionNearest, 5), ringOneLast);
    ringOneLast->UnregisterNet(0);
    ringOneFirst->UnregisterNet(0);
    // With ring 1 empty the search goes on outwards and reaches ring 2. Radius 1 in the next check
    // covers nine buckets and so finds nothing.
    EXPECT_EQ(searcher->FindTarget(0x1F, 1, CActive::CriterionNearest, 5), ringTwo);
    EXPECT_EQ(searcher->FindTarget(0x1F, 1, CActive::CriterionNearest, 1), nullptr);
    EXPECT_EQ(searcher->FindNearestTarget(2), ringTwo);
}

TEST_F(ObjectSearch, RadiiAboveThirtyOneScanLikeThirtyOne)
{
    // 4 * 31 cells to the right is exactly 31 buckets away: one too far for radius 30 and the last
    // straight offset for 31.
    SearchUnit* far = Place("Unit", 3, 34 + 4 * 31, 34);
    EXPECT_EQ(m_searcher->FindNearestTarget(30), nullptr);
    EXPECT_EQ(m_searcher->FindNearestTarget(31), far);
    EXPECT_EQ(m_searcher->FindNearestTarget(40), far);
}

TEST_F(ObjectSearch, Criteria)
{
    SearchUnit* a = Place("Unit", 3, 36, 34);
    SearchUnit* b = Place("Unit", 3, 32, 34);
    SearchUnit* c = Place("Unit", 3, 34, 36);
    a->SetHitPoints(50);
    b->SetHitPoints(100);
    c->SetHitPoints(20);
    // c now has 20 of 20 points. It has the fewest, yet its percentage is full, so the lowest
    // percentage picks a instead.
    c->SetMaxHitPoints(20);
    m_searcher->scores = {{a, 3}, {b, 9}, {c, 9}};
    EXPECT_EQ(m_searcher->FindTarget(0x1, 1, CActive::CriterionFewestHitPoints, 2), c);
    EXPECT_EQ(m_searcher->FindTarget(0x1, 1, CActive::CriterionMostHitPoints, 2), b);
    EXPECT_EQ(m_searcher->FindTarget(0x1, 1, CActive::CriterionLowestPercentage, 2), a);
    // Equal scores keep the first found: b stands in the searcher's own bucket.
    EXPECT_EQ(m_searcher->FindTarget(0x1, 1, CActive::CriterionBestScore, 2), b);
    m_searcher->scores = {{a, 3}};
    // All three stand 2 cells away, and b is in the searcher's own bucket. Bit 0x800 leaves out
    // targets with an attack score of 0, and a alone still has one.
    EXPECT_EQ(m_searcher->FindTarget(0x801, 1, CActive::CriterionNearest, 2), a);
}

TEST_F(ObjectSearch, FoundObjectsKeysAndSorting)
{
    SearchUnit* a = Place("Unit", 3, 36, 34);
    SearchUnit* b = Place("Unit", 3, 32, 34);
    SearchUnit* c = Place("Unit", 3, 34, 37);
    m_searcher->FindObjectsNearSelf(0x1, 1, 2);
    EXPECT_EQ(CActive::GetFoundCount(), 3);
    EXPECT_EQ(CActive::NextFound(), nullptr);
    ASSERT_EQ(CActive::RewindFound(), 1);
    EXPECT_NE(CActive::NextFound(), nullptr);

    CFoundObjectList& list = FoundObjects();
    // Criterion 4 divides hit points by this score and rounds up, giving the number of hits
    // needed: 15 / 7 becomes 3 and 14 / 7 is exactly 2. The 15 and 14 are chosen to lie on either
    // side of that step.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        list[i].score = 7;
    a->SetHitPoints(15);
    b->SetHitPoints(14);
    c->SetHitPoints(15);
    CActive::SetFoundKeys(4);
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list[i].key, list[i].object == b ? 2 : 3);
    CActive::SetFoundKeys(6);
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list[i].key, (list[i].object == b ? 2 : 3) + 500000);
    // Criterion 5 turns the count round, 1000000 minus the hits, so that the fewest hits come
    // first in descending order.
    CActive::SetFoundKeys(5);
    CActive::SortFoundDescending();
    // Keys 999998 (b), then 999997 (a and c): equal keys put the larger distance first (c is 3 cells away, a 2).
    EXPECT_EQ(Found(), (std::vector<CGeneric*>{b, c, a}));
    // Criterion 0 keys by hit points: b has 14, a and c have 15. In ascending order equal keys put
    // the smaller distance first, so a precedes c, the reverse of the sort above.
    CActive::SetFoundKeys(0);
    CActive::SortFoundAscending();
    EXPECT_EQ(Found(), (std::vector<CGeneric*>{b, a, c}));
    // A negative first score leaves the keys of the hit criteria alone.
    list[0].score = -1;
    CActive::SetFoundKeys(4);
    // Entry 0 is b after the sort, and 14 is its hit points, kept from the call with criterion 0.
    EXPECT_EQ(list[0].key, 14);
    // A score of 0 gives no number of hits to divide out; the key becomes 1000000, which sorts
    // behind the 2 and 3 above in ascending order.
    list[0].score = 0;
    CActive::SetFoundKeys(4);
    EXPECT_EQ(list[0].key, 1000000);
    CActive::ClearFound();
    EXPECT_EQ(CActive::RewindFound(), 0);
}

TEST_F(ObjectSearch, ObjectsNearAPositionWithinADistance)
{
    Place("Unit", 3, 36, 34);
    Place("Unit", 3, 37, 34);
    // The last argument is the distance limit in cells: 2 keeps the unit 2 cells away and drops
    // the one at 3. In the next call 0 means no limit, and both are found.
    m_searcher->FindObjectsNear(0x1, 1, SearchCell(34, 34), 2, 2);
    EXPECT_EQ(CActive::GetFoundCount(), 1);
    m_searcher->FindObjectsNear(0x1, 1, SearchCell(34, 34), 2, 0);
    EXPECT_EQ(CActive::GetFoundCount(), 2);
    // More than 15 found on ring 1 ends the search before ring 2.
    for (int32_t i = 0; i < 16; ++i)
        Place("Unit", 3, 28 + i % 4, 28 + i / 4);
    Place("Unit", 3, 42, 34);
    // The 16 units fill cells 28 to 31 both ways, which is bucket (7, 7) on ring 1. With the two
    // placed first that makes 18, so the unit in bucket (10, 8) is not reached.
    m_searcher->FindObjectsNearSelf(0x1, 1, 3);
    EXPECT_EQ(CActive::GetFoundCount(), 18);
}

TEST_F(ObjectSearch, TheFoundListTravelsInAnArchive)
{
    CFoundObjectList list;
    list.Add(nullptr, 1, 2, 3);
    list.Add(nullptr, -4, 5, -1);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The inner scope ends the archive before block and size are read. The buffer is then the
        // test's to free.
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        EXPECT_EQ(list.Save(archive), 1);
    }
    const std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    // Eight bytes of header start with the count, then each entry takes 16: a null object, key,
    // distance and score, low byte first, so -4 is FC FF FF FF. Together 8 + 2 * 16 = 40 bytes.
    const std::vector<uint8_t> expected = {2,    0,    0,    0,    0, 0, 0, 0, 0,    0,    0,    0,   1, 0,
                                           0,    0,    2,    0,    0, 0, 3, 0, 0,    0,    0,    0,   0, 0,
                                           0xFC, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(bytes.size(), expected.size() + 0u);
    EXPECT_EQ(bytes, expected);

    // Loads from a private copy of the bytes, so the caller's vector stays as it was, and returns
    // what Load() answered.
    auto load = [](std::vector<uint8_t> data, CFoundObjectList& into)
    {
        auto* memory = new uint8_t[data.size()];
        std::copy(data.begin(), data.end(), memory);
        int32_t length = static_cast<int32_t>(data.size());
        int result = 0;
        {
            CObjectArchive archive(new CMemoryStream(&memory, &length, CStream::ModeRead));
            result = into.Load(archive);
        }
        delete[] memory;
        return result;
    };
    CFoundObjectList back;
    EXPECT_EQ(load(bytes, back), 1);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back[1].key, -4);
    EXPECT_EQ(back[1].distance, 5);
    EXPECT_EQ(back[1].score, -1);
    EXPECT_EQ(back[0].object, nullptr);
    // A count the bytes cannot hold is refused before anything is read.
    EXPECT_EQ(load({0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}, back), 0);
    // The list still held two entries from the good load; a refused load must leave it empty and
    // not with the old ones.
    EXPECT_EQ(back.GetCount(), 0);
}

// The cases pin down three ranks: units and armed buildings first, then plain buildings, then
// sites and rocks. A higher rank wins at any of the distances tried, and within a rank the nearer
// one wins. Both objects stand on ring 1, so the early stop cannot decide between them.
TEST_F(ObjectSearch, EnemyPreferences)
{
    struct Case
    {
        const char* name;
        const char* first;
        int32_t firstCell;
        const char* second;
        int32_t secondCell;
        int32_t winner;
    };
    // Kinds: unit, armed (building with a tower unit), building, site (state 6), rock (passive); the first stands
    // in bucket (9, 8) found first, the second in (7, 8) found later; cells give the distances.
    const Case cases[] = {
        {"unit after building", "building", 36, "unit", 30, 1},
        {"building after unit", "unit", 37, "building", 31, 0},
        {"nearer unit", "unit", 38, "unit", 31, 1},
        {"farther unit", "unit", 36, "unit", 29, 0},
        {"unit after armed, farther", "armed", 36, "unit", 29, 0},
        {"armed after building", "building", 36, "armed", 29, 1},
        {"building after armed", "armed", 38, "building", 31, 0},
        {"building after rock, farther", "rock", 36, "building", 29, 1},
        {"rock after building, nearer", "building", 38, "rock", 31, 0},
        {"nearer building", "building", 38, "building", 31, 1},
        {"nearer rock", "rock", 38, "site", 31, 1},
        {"farther site", "site", 36, "rock", 29, 0},
    };
    for (const Case& c : cases)
    {
        CMapObject* made[2] = {};
        const std::pair<const char*, int32_t> objects[2] = {{c.first, c.firstCell}, {c.second, c.secondCell}};
        for (int32_t i = 0; i < 2; ++i)
        {
            const std::string kind = objects[i].first;
            const int32_t x = objects[i].second;
            if (kind == "unit")
                made[i] = Place("Unit", 3, x, 34);
            else if (kind == "rock")
                made[i] = Place<UnownedObject<CPassive>>("Rock", -1, x, 34);
            else
            {
                SearchHall* hall = Place<SearchHall>("Hall", 3, x, 34);
                if (kind == "armed")
                {
                    hall->SetTowerUnit(m_searcher);
                    // The score map is keyed by address. Entries from earlier cases do no harm,
                    // because the halls live until TearDown and no later hall can get the same
                    // address.
                    m_searcher->scores[hall] = 1;
                }
                if (kind == "site")
                    hall->SetBuildingState(6);
                made[i] = hall;
            }
        }
        // 0x100 is part of the filter so that sites and rocks can be candidates at all.
        EXPECT_EQ(m_searcher->FindEnemyTarget(0x11F, 3), made[c.winner]) << c.name;
        // Takes the pair off the map so that it cannot win the next case.
        for (CMapObject* object : made)
            object->UnregisterNet(0);
    }
    // An armed building without an attack score is passed over.
    SearchHall* armed = Place<SearchHall>("Hall", 3, 36, 34);
    armed->SetTowerUnit(m_searcher);
    EXPECT_EQ(m_searcher->FindEnemyTarget(0x1F, 3), nullptr);
}

TEST_F(ObjectSearch, ArtefactsWithinTwoBuckets)
{
    const int32_t sword = FindRecordByName("Sword");
    m_searcher->wanted = sword;
    // The relic starts 12 cells away, three buckets off, and the chest 9 cells, two buckets off.
    // The searched values fit the bits of the type numbers: 0x14040211 holds 0x10000000, and
    // 0x34040211 holds that and 0x20000000.
    auto* relic = Place<UnownedObject<C14040211>>("Relic", -1, 34 + 12, 34);
    auto* chest = Place<UnownedObject<C34040211>>("Chest", -1, 34, 34 + 9);
    // The chest is an artefact of the searched class too.
    EXPECT_EQ(m_searcher->FindArtefactNear(0x10000000, 5), chest);
    EXPECT_EQ(m_searcher->FindArtefactNear(0x20000000, 5), chest);
    EXPECT_EQ(chest->GetCarriedEquipmentType(), sword);
    // The unit is asked about the type the chest carries, which is the one it wants here.
    EXPECT_EQ(m_searcher->FindTakeableArtefactNear(5), chest);
    chest->UnregisterNet(0);
    relic->UnregisterNet(0);
    // Now 8 cells away, two buckets, so the relic is in reach once the chest is gone. Neither type
    // has the bit 0x80000000.
    relic = Place<UnownedObject<C14040211>>("Relic", -1, 34 + 8, 34);
    EXPECT_EQ(m_searcher->FindArtefactNear(0x10000000, 5), relic);
    EXPECT_EQ(m_searcher->FindArtefactNear(0x80000000, 5), nullptr);
    chest = Place<UnownedObject<C34040211>>("Chest", -1, 34, 34 + 9);
    // The chest is back in reach, but what it carries is no longer wanted, so nothing takeable
    // remains.
    m_searcher->wanted = sword + 1;
    EXPECT_EQ(m_searcher->FindTakeableArtefactNear(5), nullptr);
}

TEST_F(ObjectSearch, CountsAroundBySide)
{
    Place("Unit", 0, 35, 35);
    Place("Unit", 1, 30, 34);
    Place("Unit", 2, 38, 34);
    Place("Unit", 3, 34, 38);
    Place("Unit", 3, 34, 39);
    Place("Unit", 3, 34, 30 + 4 * 2);
    // Bucket 11 is three away from bucket 8: outside radius 2, and counted by the wide search
    // below.
    Place("Unit", 3, 34 + 4 * 3, 34);
    int32_t own = 0;
    int32_t first = 0;
    int32_t second = 0;
    int32_t hostile = 0;
    m_searcher->CountObjectsAround(8, 8, 2, own, first, second, hostile);
    // The searcher itself is counted: it and the unit at (35, 35) make 2.
    EXPECT_EQ(own, 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(hostile, 3);
    m_searcher->CountObjectsAround(8, 8, 40, own, first, second, hostile);
    // 4 and not 3 + 4: each call starts its counters afresh.
    EXPECT_EQ(hostile, 4);
    EXPECT_EQ(m_searcher->IsInWorldRect(255, 0, 1), 1);
    EXPECT_EQ(m_searcher->IsInWorldRect(256, 0, 0), 0);
    EXPECT_EQ(m_searcher->IsInWorldRect(3, 3, 2), 0);
}

TEST_F(ObjectSearch, NearestOwnBuildingOfAKind)
{
    SearchHall* far = Place<SearchHall>("Hall", 0, 60, 34);
    SearchHall* near = Place<SearchHall>("Hall", 0, 40, 34);
    // At 1 cell this is the nearest building of all, so the search for kind 2 must pass it over
    // and take the one 6 cells away.
    SearchHall* other = Place<SearchHall>("Hall", 0, 35, 34);
    far->SetKind(2);
    near->SetKind(2);
    other->SetKind(1);
    for (SearchHall* hall : {far, near, other})
    {
        // A reference to the player's own pointer, so that a list made here is stored in the
        // player.
        CPlayerUnitList*& list = *m_players[0]->GetBuildings();
        if (list == nullptr)
            list = new CPlayerUnitList;
        // Gives the player's list a reference of its own, beside the one TearDown releases.
        hall->AddRef();
        list->Add(hall);
    }
    EXPECT_EQ(m_searcher->FindNearestOwnBuilding(2, 0), near);
    EXPECT_EQ(m_searcher->FindOwnBuildingNear(1), other);
    EXPECT_EQ(m_searcher->FindOwnBuildingNear(3), nullptr);
}
