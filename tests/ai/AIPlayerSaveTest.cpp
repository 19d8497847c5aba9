// A computer player's saved form: every member in its order, byte for byte through a second save, shared objects
// written once, types by name (the lost-building category by number), and saves damaged or hostile that load
// without harm.
#include "ai/CAIPlayer.h"
#include "tests/ai/AITestSupport.h"
#include "tests/support/CorpusSeeds.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace aitest
{
namespace
{

// Keeps every player a test creates or loads through Keep, together with its side, and releases
// them at the end. Save and Load work through the fixture's class registry, so a test can compare
// bytes or members without handling archives itself.
class AIPlayerSave : public AIFixture
{
protected:
    void TearDown() override
    {
        // Computer players go before the sides they belong to.
        for (CAIPlayer* ai : m_players)
            ai->Release();
        for (CPlayer* side : m_sides)
            side->Release();
        AIFixture::TearDown();
    }

    // Takes a new or loaded player and its side over for TearDown. Null, the answer of a refused
    // load, passes through unchanged, so the test can check it.
    CAIPlayer* Keep(CAIPlayer* ai)
    {
        if (ai != nullptr)
        {
            m_players.push_back(ai);
            if (ai->GetPlayer() != nullptr)
                m_sides.push_back(ai->GetPlayer());
        }
        return ai;
    }

    // A computer player of a side with something in every table, list and reference. The objects it refers to
    // are held by it alone.
    CAIPlayer* MakeFull()
    {
        auto* side = new Side();
        m_sides.push_back(side);
        // Keep puts the owner into m_sides a second time. The pop below removes that duplicate;
        // with it, TearDown would release the side twice.
        auto* ai = Keep(new CAIPlayer(side));
        // Kept by the side's list above, not by the computer player's owner link.
        m_sides.pop_back();
        auto* keep = new Building();
        auto* tower = new Building();
        auto* unit = new Unit();
        auto* first = new Platoon();
        auto* second = new Platoon();
        // The type numbers come from the test database by name, so no test depends on their
        // values.
        const auto keepType = static_cast<uint32_t>(Type("Keep"));
        const auto towerType = Type("Tower");
        const auto archer = static_cast<uint32_t>(Type("Archer"));

        ai->m_dwState = CAIPlayer::StateInGame | CAIPlayer::StateVictorious;
        ai->m_dwFeatures = 0x3F0F1;
        ai->m_dwTaskSwitches = 0x1234567;
        ai->m_rcMap = CInt4(2, 3, 60, 61);
        ai->m_nStartX = 10;
        ai->m_nStartY = 11;
        // Bits 0, 2 and 15 are set: the top bit shows whether the 16-bit value survives without
        // its sign being extended.
        ai->m_wSitesTaken = 0x8005;
        ai->m_wSitesBlocked = 0x4;
        // The second argument is the list's growth step, which the record stores right after the
        // count.
        ai->m_anSiteCounter.SetSize(16, 3);
        ai->m_anSiteCounter[2] = 12000;
        ai->m_aBaseSites.Add(CShort3(10, 11, 3));
        ai->m_aBaseSites.Add(CShort3(40, 41, 5));
        // Has to be a valid index of the two sites above, since loading corrects one that is not.
        ai->m_nCurrentSite = 1;

        CAIBuildingType building;
        building.category = keepType;
        building.kind = 3;
        // The same object goes into m_aBuildings below, so the save meets it twice and has to
        // write it once.
        building.templateObject.Reset(keep);
        building.roadSide = 1;
        building.width = 3;
        building.depth = 2;
        building.directions[1] = {1, 2, CAIBuildingType::NoExit, CAIBuildingType::NoExit, -1, 3};
        ai->m_aBuildingTypes.InsertSorted(building);
        CAIFootprintClass footprint;
        footprint.width = 3;
        footprint.depth = 2;
        footprint.ringMax = 10;
        footprint.rebuildPoints.Add(CShort3(5, 6, 1));
        footprint.roadSegments.Add(CShort3(7, 8, 4));
        ai->m_aFootprintClasses.Add(footprint);
        ai->m_aLostCategories.Add(towerType);
        CAIUnitType unitType;
        unitType.type = archer;
        unitType.unitClass = CAIUnitType::ClassFighterA;
        unitType.price = 50;
        unitType.producer = towerType;
        unitType.rating = 7;
        unitType.count = 3;
        unitType.inProduction = 1;
        unitType.limitA = 4;
        unitType.limitB = 5;
        ai->m_aUnitTypes.InsertSorted(unitType);
        // The entry is reused: the harvester keeps the archer's price, producer, counts and
        // limits, and only type and class differ.
        unitType.type = static_cast<uint32_t>(Type("Harvester"));
        unitType.unitClass = CAIUnitType::ClassHarvester;
        ai->m_aUnitTypes.InsertSorted(unitType);
        ai->m_nMaxBuildingWidth = 3;
        ai->m_nMaxBuildingDepth = 2;
        ai->m_nSearchRadiusDone = 5;
        ai->m_nSearchRadius = 15;
        ai->m_nMaxBuildBaseRange = 40;
        ai->m_nSearchesExhausted = 1;
        ai->m_nSiteSearchesExhausted = 2;

        CAIOrder order;
        order.kind = CAIOrder::KindBridge;
        order.id = 4;
        order.priority = 9;
        // Has its top bit set, so a tick treated as signed on the way would show.
        order.creationTick = 0x80000001u;
        order.type = towerType;
        order.siteX = 12;
        order.hintRadius = 3;
        order.producer = keepType;
        order.pending.Add(CShort3(1, 1, 0));
        order.pending.Add(CShort3(2, 1, 0));
        order.done.Add(CShort3(3, 1, 0));
        order.pieceKind = 2;
        order.repeatCount = 1;
        ai->m_aOrders.InsertSorted(order);
        // Starts from a fresh order, or the unit order would carry over the bridge order's cells,
        // site and priority.
        order = CAIOrder();
        order.kind = CAIOrder::KindUnit;
        order.id = 5;
        order.type = static_cast<int32_t>(archer);
        ai->m_aOrders.InsertSorted(order);
        // One past the highest id in use, 5.
        ai->m_nNextOrderId = 6;
        ai->SetThinkSpeed(7, 1);
        ai->SetThinkSpeed(13, 999);

        ai->m_aBuildings.AddObject(keep);
        ai->m_aBuildings.AddObject(tower);
        ai->m_aRebuildList.Add({static_cast<int32_t>(towerType), CShort3(20, 21, 1), 64});
        CAIPlace place;
        place.centre = CShort3(30, 31, 0);
        place.baseRadius = 6;
        place.radius = 8;
        place.maxRadius = 10;
        place.lifetime = 2400;
        place.ticks.Add(100);
        place.ticks.Add(250);
        ai->m_aLossMemory.Add(place);
        // Refers to the tower, which is also the second entry of m_aBuildings, and to the unit,
        // which no other member holds.
        ai->m_aWatchedCells.InsertSorted(
            CAIWatchedCell{CAIRef<CGeneric>(tower), CAIRef<CGeneric>(unit), CAIWatchedCell::MakeKey(4, 5, 1), 77});
        ai->m_nTowerTypeCounter = 1;
        ai->m_nTowerSideCounter = 2;
        ai->m_nTowerCounter = 3;
        ai->m_rcBase = CInt4(5, 6, 25, 26);
        ai->m_nKind5Buildings = 1;
        ai->m_nTowersSinceCheck = 2;
        ai->m_nTowersOrdered = 3;
        ai->m_nLastTowerTick = 4000;
        ai->SetMinHarvesters(2);
        ai->SetMinBuilders(6);
        ai->m_aProdCounts.InsertSorted({archer, 3, 2, 5});

        // The first platoon ends up in the platoon list, as harvester platoon and in the offensive
        // list: three references to one object. The second has four: the list, two single roles
        // and the defensive list.
        ai->AddPlatoon(first);
        ai->AddPlatoon(second);
        ai->m_pHarvesterPlatoon.Reset(first);
        ai->m_pCategoryAPlatoon.Reset(second);
        ai->m_pBuildersPlatoon.Reset(second);
        ai->m_aOffensivePlatoons.AddObject(first);
        ai->m_aDefensivePlatoons.AddObject(second);
        ai->SetUnitsInPlatoon(12);
        ai->SetPlatoonsProportions(3, 2);
        ai->SetStartAttacksTime(500);
        ai->m_nMainEnemy = 2;
        ai->m_nWaveCounter = 4;
        ai->m_nAttackCountdown = 3;
        ai->m_nMagicToggle = 1;
        ai->m_nPatrolFlag = 1;

        CAIRoute route;
        route.start = CShort3(10, 11, 0);
        route.target = CShort3(50, 51, 0);
        route.crossing = 1;
        route.enemy = 2;
        route.path.Add(CShort3(20, 21, 0));
        ai->m_aRoutes.Add(route);
        // Rises for each of the four lists, so their sites stand at x = 1 to 4. Equal contents
        // would hide a save and a load that disagree on the order of the lists.
        int16_t n = 0;
        for (CAIBridgeSiteList* sites :
             {&ai->m_aMissingSites1, &ai->m_aStandingSites1, &ai->m_aMissingSites2, &ai->m_aStandingSites2})
        {
            CAIBridgeSite site;
            // The increment comes before the rectangle's line, so both use the same n: the first
            // list gets position (1, 2, 0) and rectangle (1, 1, 3, 3).
            site.positions.Add(CShort3(++n, 2, 0));
            site.rectangles.Add(CInt4(n, 1, n + 2, 3));
            sites->Add(site);
        }
        ai->m_rcBridgePiece = CInt4(127, 127, 130, 129);
        ai->m_nBridgeFootprint = 0x33;
        ai->m_nBridgeAlternation = 1;
        // The place still has the centre, radii and ticks from the loss memory above; only its
        // lifetime changes.
        place.lifetime = 1200;
        ai->m_aBridgeLossMemory.Add(place);
        CAIEquipmentType equipment;
        equipment.categoryKey = static_cast<uint32_t>(Type("Sword"));
        equipment.kind = 1;
        equipment.producer = towerType;
        equipment.items.Add(Type("Sword"));
        equipment.items.Add(Type("Axe"));
        equipment.passedLevels = 2;
        ai->m_aEquipmentTypes.InsertSorted(equipment);
        ai->m_nEquipmentTick = 4321;

        // From here on the computer player alone holds them.
        for (CRefObject* object : std::initializer_list<CRefObject*>{keep, tower, unit, first, second})
            object->Release();
        return ai;
    }

    std::vector<uint8_t> Save(CAIPlayer* ai) { return SaveThrough(m_registry, ai); }
    // Goes through the archive, so a refused record gives null. Another factory can be passed to
    // make other classes from the same ids.
    CAIPlayer* Load(const std::vector<uint8_t>& bytes, int32_t& state, const CClassFactory* factory = nullptr)
    {
        return Keep(LoadThrough<CAIPlayer>(factory != nullptr ? *factory : m_registry, bytes, state));
    }
    // Loads the computer player's own data (after its identity and class id) into a new one, whatever the archive's
    // state becomes; answers that state.
    int32_t LoadInto(CAIPlayer& ai, const std::vector<uint8_t>& bytes)
    {
        // A value that the tests do not expect, so a callback that never ran cannot pass for a
        // good load.
        int32_t state = -1;
        ReadThrough(m_registry, bytes,
                    [&](CObjectArchive& archive)
                    {
                        uint32_t identity = 0;
                        uint32_t classId = 0;
                        // Load expects the stream at the player's own first field, behind these
                        // two words.
                        archive.ReadUInt(identity).ReadUInt(classId);
                        // Load answers 1 even when the stream failed on the way; only the
                        // archive's state tells the difference.
                        EXPECT_EQ(ai.Load(archive), 1);
                        state = archive.GetState();
                    });
        return state;
    }

    std::vector<CAIPlayer*> m_players;
    std::vector<CPlayer*> m_sides;
};

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    // Matches part of a line, so a test names only the text it cares about.
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Where the fields of a computer player without owner and script stand in its record.
constexpr size_t kStateAt = 16;
// Word 14 of the record, counted from 0: identity, class id, two empty references, state,
// features, switches, four words of map rectangle, two of start point and one of sites come before
// it. An owner's data would move it, so it holds only for a player without one.
constexpr size_t kSiteCounterAt = 56;

TEST_F(AIPlayerSave, AFullComputerPlayerSavesLoadsAndSavesAgainToTheSameBytes)
{
    CAIPlayer* ai = MakeFull();
    const std::vector<uint8_t> bytes = Save(ai);
    int32_t state = -1;
    CAIPlayer* loaded = Load(bytes, state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    // Comparing the bytes of a second save covers every stored field at once, also those that no
    // line below names.
    EXPECT_EQ(Save(loaded), bytes);

    ASSERT_NE(loaded->GetPlayer(), nullptr);
    // The loaded player gets a side of its own instead of sharing the saved one's.
    EXPECT_NE(loaded->GetPlayer(), ai->GetPlayer());
    EXPECT_EQ(loaded->m_aOrders[0].pending.GetSize(), 2);
    EXPECT_EQ(loaded->m_aUnitTypes[0].producer, Type("Tower"));
    EXPECT_EQ(loaded->m_aEquipmentTypes[0].items[1], Type("Axe"));
    // A platoon in two members is one object after loading, held by both.
    ASSERT_NE(loaded->m_pPlatoons, nullptr);
    CAIPlatoon* first = (*loaded->m_pPlatoons)[0].Get();
    EXPECT_EQ(loaded->m_aOffensivePlatoons[0].Get(), first);
    EXPECT_EQ(loaded->m_pHarvesterPlatoon.Get(), first);
    // The platoon list, the harvester platoon and the offensive list hold it. A higher count would
    // mean that loading kept a reference of its own, a lower one that an object was made twice.
    EXPECT_EQ(first->GetRefCount(), 3);
    // The building type's template and the first building were one object before saving and have
    // to be one again.
    EXPECT_EQ(loaded->m_aBuildingTypes[0].templateObject.Get(), loaded->m_aBuildings[0].Get());
    EXPECT_EQ(loaded->m_aWatchedCells[0].object.Get(), loaded->m_aBuildings[1].Get());
}

TEST_F(AIPlayerSave, TheRecordOpensWithItsFieldsInOrder)
{
    CAIPlayer ai;
    ai.m_dwFeatures = 0x1234;
    ai.m_rcMap = CInt4(1, 2, 3, 4);
    ai.m_wSitesTaken = 0xBEEF;
    // One entry makes three words: count 1, growth step 0 and the value -7.
    ai.m_anSiteCounter.Add(-7);
    const std::vector<uint8_t> bytes = Save(&ai);
    const std::vector<int32_t> expected = {
        1, 0x802, 0, 0, 0xF, 0x1234, 0x2FFFFFF, 1, 2, 3, 4, -1, -1, static_cast<int32_t>(0xBEEF), 1, 0, -7, 0, 0, -1};
    // Stops the test when the record is too short, because the loop would read past its end.
    ASSERT_GE(bytes.size(), expected.size() * 4);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(GetInt(bytes, i * 4), expected[i]) << "word " << i;
    // Ties the two offsets used by the damage tests to the layout checked here: a field inserted
    // before them fails this test first.
    EXPECT_EQ(GetInt(bytes, kStateAt), 0xF);
    EXPECT_EQ(GetInt(bytes, kSiteCounterAt), 1);
}

TEST_F(AIPlayerSave, ASaveFromTheFirstTickLoadsAsANewComputerPlayer)
{
    CAIPlayer fresh;
    const std::vector<uint8_t> bytes = Save(&fresh);
    int32_t state = -1;
    CAIPlayer* loaded = Load(bytes, state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    EXPECT_EQ(loaded->m_dwState, CAIPlayer::DefaultState);
    // A new player has no counters yet; the load must leave the list empty and not fill it up to
    // 16.
    EXPECT_TRUE(loaded->m_anSiteCounter.IsEmpty());
    EXPECT_EQ(loaded->m_nCurrentSite, -1);
    // The absent platoon list comes back as null and not as an empty list.
    EXPECT_EQ(loaded->m_pPlatoons, nullptr);
    EXPECT_EQ(Save(loaded), bytes);
}

TEST_F(AIPlayerSave, ATypeTheDatabaseLostLoadsAsMinusOneWithItsOtherFields)
{
    CAIPlayer* ai = MakeFull();
    const std::vector<uint8_t> bytes = Save(ai);
    // Emptied after the save, so the bytes hold type names that the next database may not have.
    CParamDatabase::Instance().Empty();
    std::string error;
    // The same types without "Archer", which is the one name the load cannot find.
    ASSERT_TRUE(LoadParTextIntoDatabase(R"(
category type 5
record "Keep" size 1 @0 0x10111
record "Tower" size 1 @0 0x10111
category type 6
record "Harvester" size 1 @0 0x2300111
category type 7
record "Sword" size 1 @0 0x121
record "Axe" size 1 @0 0x121
)",
                                        &error))
        << error;
    int32_t state = -1;
    CAIPlayer* loaded = Load(bytes, state);
    ASSERT_NE(loaded, nullptr);
    // An unknown type name is no error of the stream: the record loads, and only the type is lost.
    EXPECT_EQ(state, CStream::StateOk);
    // The archer was first in the catalogue: it stays there, not sorted again.
    ASSERT_EQ(loaded->m_aUnitTypes.GetSize(), 2);
    const CAIUnitType& lost = loaded->m_aUnitTypes[0];
    // This is -1 in an unsigned field. The row stays with its other values, so the list keeps its
    // length and its indices.
    EXPECT_EQ(lost.type, 0xFFFFFFFFu);
    EXPECT_EQ(lost.unitClass, CAIUnitType::ClassFighterA);
    EXPECT_EQ(lost.price, 50);
    EXPECT_EQ(lost.producer, Type("Tower"));
    EXPECT_EQ(lost.rating, 7);
    EXPECT_EQ(lost.count, 3);
    EXPECT_EQ(lost.inProduction, 1);
    EXPECT_EQ(lost.limitA, 4);
    EXPECT_EQ(lost.limitB, 5);
    // The type behind the lost one is still found, so the failed name did not disturb the reading
    // of what follows.
    EXPECT_EQ(loaded->m_aUnitTypes[1].type, static_cast<uint32_t>(Type("Harvester")));
    EXPECT_EQ(loaded->m_aProdCounts[0].type, 0xFFFFFFFFu);
    // Entry 1 is the archer order; the bridge order comes before it.
    EXPECT_EQ(loaded->m_aOrders[1].type, -1);
}

TEST_F(AIPlayerSave, TheLostBuildingCategoryIsStoredAsANumber)
{
    CAIPlayer ai;
    // No record of this category exists: by name it would come back as -1.
    ai.m_aRebuildList.Add({0x12340000, CShort3(1, 2, 3), 192});
    // The same number goes into a list that is stored by type name, as the counterpart: it comes
    // back as -1 while the rebuild list keeps it.
    ai.m_aLostCategories.Add(0x12340000);
    int32_t state = -1;
    CAIPlayer* loaded = Load(Save(&ai), state);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_aRebuildList.GetSize(), 1);
    EXPECT_EQ(loaded->m_aRebuildList[0].category, 0x12340000);
    EXPECT_EQ(loaded->m_aRebuildList[0].place, CShort3(1, 2, 3));
    EXPECT_EQ(loaded->m_aRebuildList[0].direction, 192);
    ASSERT_EQ(loaded->m_aLostCategories.GetSize(), 1);
    EXPECT_EQ(loaded->m_aLostCategories[0], -1);
}

TEST_F(AIPlayerSave, HostileValuesLoadWithinBounds)
{
    CAIPlayer ai;
    // Speeds below 1 are raised to 1. Entry 1 is left alone and has to keep its default of 40.
    ai.m_anThinkSpeed[0] = 0;
    ai.m_anThinkSpeed[5] = -40;
    ai.m_nStartAttacksTime = -1;
    ai.m_aBaseSites.Add(CShort3(3, 4, 99));
    // Far outside the list of one site. The load sets it to 0, the first site, because there is
    // one to point at.
    ai.m_nCurrentSite = 40;
    // Player numbers outside -1..15 would index the tables of the game players and start points.
    ai.m_nMainEnemy = 99;
    // 15 is the highest valid number and has to survive; its neighbour 16, the large 99 and -2
    // just below the range become -1.
    for (const int32_t enemy : {99, 15, -2, 16})
    {
        CAIRoute route;
        route.enemy = enemy;
        ai.m_aRoutes.Add(std::move(route));
    }
    // Set up, with three site counters.
    ai.m_dwState = CAIPlayer::StateInGame;
    ai.m_anSiteCounter.SetSize(3);
    ai.m_anSiteCounter[1] = 5;
    auto* unit = new Unit();
    auto* building = new Building();
    // The unit is put in front of the building, so dropping it has to move the building to index
    // 0.
    ai.m_aBuildings.AddObject(unit);
    ai.m_aBuildings.AddObject(building);
    unit->Release();
    building->Release();

    testsupport::TraceLogCapture log;
    int32_t state = -1;
    CAIPlayer* loaded = Load(Save(&ai), state);
    ASSERT_NE(loaded, nullptr);
    // Values out of bounds are corrected while loading and do not make the record fail.
    EXPECT_EQ(state, CStream::StateOk);
    EXPECT_EQ(loaded->GetThinkSpeed(0), 1);
    EXPECT_EQ(loaded->GetThinkSpeed(5), 1);
    EXPECT_EQ(loaded->GetThinkSpeed(1), 40);
    EXPECT_EQ(loaded->GetStartAttacksTime(), 1);
    EXPECT_EQ(loaded->m_nCurrentSite, 0);
    EXPECT_EQ(loaded->m_aBaseSites[0].z, 99);
    // The site keeps its stored 99, but GetBaseSlot answers -1 for it, so the number cannot be
    // used as an index.
    EXPECT_EQ(loaded->GetBaseSlot(0), -1);
    // Three counters become 16: the stored ones keep their place, so entry 1 is still 5, and the
    // added ones are 0.
    ASSERT_EQ(loaded->m_anSiteCounter.GetSize(), CAIPlayer::SiteSlots);
    EXPECT_EQ(loaded->m_anSiteCounter[1], 5);
    EXPECT_EQ(loaded->m_anSiteCounter[15], 0);
    EXPECT_EQ(loaded->GetMainEnemy(), -1);
    // The routes with a bad enemy stay in the list; only their enemy is cleared.
    ASSERT_EQ(loaded->m_aRoutes.GetSize(), 4);
    EXPECT_EQ(loaded->m_aRoutes[0].enemy, -1);
    EXPECT_EQ(loaded->m_aRoutes[1].enemy, 15);
    EXPECT_EQ(loaded->m_aRoutes[2].enemy, -1);
    EXPECT_EQ(loaded->m_aRoutes[3].enemy, -1);
    // The unit is no building: it is dropped from the building list.
    ASSERT_EQ(loaded->m_aBuildings.GetSize(), 1);
    EXPECT_EQ(loaded->m_aBuildings[0]->GetClassId(), ClassIds::Building);
    EXPECT_TRUE(Contains(log.Lines(), "a list entry of class 0x111 is dropped"));

    CAIPlayer noBases;
    // With no base site even 0 would point past the list, so the corrected index is -1 and not 0
    // as above.
    noBases.m_nCurrentSite = 3;
    CAIPlayer* empty = Load(Save(&noBases), state);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_nCurrentSite, -1);
}

// Tower rotations a damaged save made negative: their remainders would index the sides and tower types.
void DamageTowerRotations(CAIPlayer& ai)
{
    ai.m_nTowerTypeCounter = -5;
    ai.m_nTowerSideCounter = -1;
    // The lowest 32-bit value has no positive counterpart, so a load that merely turned the sign
    // around could not repair it.
    ai.m_nTowerCounter = INT32_MIN;
}

TEST_F(AIPlayerSave, NegativeTowerRotationsLoadAsZero)
{
    CAIPlayer* ai = MakeFull();
    DamageTowerRotations(*ai);
    int32_t state = -1;
    CAIPlayer* loaded = Load(Save(ai), state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    // All three restart at 0, whatever the negative value was.
    EXPECT_EQ(loaded->m_nTowerTypeCounter, 0);
    EXPECT_EQ(loaded->m_nTowerSideCounter, 0);
    EXPECT_EQ(loaded->m_nTowerCounter, 0);
    // The other tower members load as they were.
    EXPECT_EQ(loaded->m_rcBase, CInt4(5, 6, 25, 26));
    EXPECT_EQ(loaded->m_nTowersSinceCheck, 2);
    EXPECT_EQ(loaded->m_nTowersOrdered, 3);
    EXPECT_EQ(loaded->m_nLastTowerTick, 4000);
}

// The fuzz target's seed with the damaged rotations; TARNHELVE_WRITE_SEEDS=1 writes it again.
TEST_F(AIPlayerSave, TheTowerSeedIsTheWritersBytes)
{
    CAIPlayer* ai = MakeFull();
    DamageTowerRotations(*ai);
    // The seed starts the fuzz target from a full record whose only odd values are the three
    // rotations. It fails when the writer's format changes and the stored file does not.
    testsupport::ExpectCorpusSeeds("fuzz_aiplayer_load", {{"towers", Save(ai)}});
}

TEST_F(AIPlayerSave, AListCountTheBytesCannotHoldIsRefusedAndTheLaterRowsReadNothing)
{
    CAIPlayer* full = MakeFull();
    // Removes the owner, so that kSiteCounterAt points at the counters' count.
    full->SetPlayer(nullptr);
    const std::vector<uint8_t> whole = Save(full);
    // Makes sure the offset hits the count of the 16 counters before the loop overwrites it.
    ASSERT_EQ(GetInt(whole, kSiteCounterAt), 16);
    struct Case
    {
        const char* what;
        int32_t count;
        int32_t growBy;
    };
    // Three cases spoil the count. The last keeps the right count of 16 and spoils only the growth
    // step, so it shows that both words are checked.
    for (const Case& c : {Case{"huge count", 0x7FFFFFFF, 3}, Case{"past the bound", 65536, 3},
                          Case{"negative count", -2, 3}, Case{"bad growth step", 16, -9}})
    {
        // Every case starts from the undamaged bytes, so the damage of one does not add to the
        // next.
        std::vector<uint8_t> bytes = whole;
        PutInt(bytes, kSiteCounterAt, c.count);
        PutInt(bytes, kSiteCounterAt + 4, c.growBy);
        testsupport::TraceLogCapture log;
        CAIPlayer ai;
        // LoadInto keeps the partly loaded player, so the checks below can see how far the reading
        // got.
        EXPECT_EQ(LoadInto(ai, bytes), CStream::StateNotAllowed) << c.what;
        // The rows before the list were read, the list and everything after it were not.
        EXPECT_EQ(ai.m_dwFeatures, 0x3F0F1u) << c.what;
        EXPECT_EQ(ai.m_nStartY, 11) << c.what;
        EXPECT_TRUE(ai.m_aBaseSites.IsEmpty()) << c.what;
        EXPECT_TRUE(ai.m_aOrders.IsEmpty()) << c.what;
        // MakeFull saved 6 here and 4321 as the equipment tick; 0 shows that neither was read.
        EXPECT_EQ(ai.m_nNextOrderId, 0) << c.what;
        EXPECT_EQ(ai.m_nEquipmentTick, 0) << c.what;
        // What the failed stream gave is still held to the bounds.
        EXPECT_EQ(ai.GetStartAttacksTime(), 1) << c.what;
        EXPECT_EQ(ai.GetThinkSpeed(0), 1) << c.what;
        EXPECT_TRUE(Contains(log.Lines(), "Computer player refused: site counter list")) << c.what;
        // Through the archive the record is refused as a whole.
        int32_t state = -1;
        // The same bytes by way of the archive: the test gets no object, not a half-filled one.
        EXPECT_EQ(Load(bytes, state), nullptr) << c.what;
        EXPECT_EQ(state, CStream::StateNotAllowed) << c.what;
    }
}

// A game object made where the record wants another class. Nothing holds such an object after the load (the
// archive keeps it so that every reference to it reads alike): the test deletes what is left of them.
class Stray : public Unit
{
public:
    // Constructor and destructor keep the list of living strays, so the test can find objects that
    // no pointer of its own leads to.
    Stray() { Live().push_back(this); }
    ~Stray() override { Live().erase(std::find(Live().begin(), Live().end(), this)); }
    static std::vector<Stray*>& Live()
    {
        // Created at the first call, so the list exists before the first stray enters itself.
        static std::vector<Stray*> live;
        return live;
    }
};

// A stray made for the side's class id, whose record is as empty as the side's.
class StrayForSide : public Stray
{
public:
    // Reads no bytes, since the side's record holds none: a unit's own Load would take the bytes
    // of what follows.
    int Load(CStream& stream) override { return stream.IsGood() ? 1 : 0; }
    int Save(CStream& stream) override { return stream.IsGood() ? 1 : 0; }
};

TEST_F(AIPlayerSave, ReferencesOfTheWrongClassLoadAsNone)
{
    CAIPlayer* ai = MakeFull();
    const std::vector<uint8_t> bytes = Save(ai);
    // A registry whose side, platoon and building ids make plain units.
    CClassRegistry foreign;
    // The player keeps its real class and the last entry keeps real units, so only the references
    // to sides, platoons and buildings go wrong.
    foreign.Register(CClassInfo::For<CAIPlayer>(ClassIds::AIPlayer));
    foreign.Register(CClassInfo::For<StrayForSide>(ClassIds::Player));
    foreign.Register(CClassInfo::For<Stray>(ClassIds::AIPlatoon));
    foreign.Register(CClassInfo::For<Stray>(ClassIds::Building));
    foreign.Register(CClassInfo::For<Unit>(kUnitClass));
    int32_t state = -1;
    testsupport::TraceLogCapture log;
    // Bypasses Keep, because the test has to release the player itself before it deletes the
    // strays.
    auto* loaded = LoadThrough<CAIPlayer>(foreign, bytes, state);
    ASSERT_NE(loaded, nullptr);
    const std::vector<std::string> lines = log.Lines();
    EXPECT_TRUE(Contains(lines, "an owner of class 0x111 reads as none"));
    EXPECT_TRUE(Contains(lines, "a reference to an object of class 0x111 reads as none"));
    // Objects of the wrong class do not fail the load; each reference to one is dropped on its
    // own.
    EXPECT_EQ(state, CStream::StateOk);
    EXPECT_EQ(loaded->GetPlayer(), nullptr);
    EXPECT_EQ(loaded->m_aBuildingTypes[0].templateObject.Get(), nullptr);
    EXPECT_TRUE(loaded->m_aBuildings.IsEmpty());
    ASSERT_NE(loaded->m_pPlatoons, nullptr);
    // The list was in the record and is created; only its entries are dropped.
    EXPECT_TRUE(loaded->m_pPlatoons->IsEmpty());
    EXPECT_EQ(loaded->m_pHarvesterPlatoon.Get(), nullptr);
    EXPECT_EQ(loaded->m_pBuildersPlatoon.Get(), nullptr);
    EXPECT_TRUE(loaded->m_aOffensivePlatoons.IsEmpty());
    EXPECT_TRUE(loaded->m_aDefensivePlatoons.IsEmpty());
    // Watched cells take any game object, the stray tower too.
    EXPECT_NE(loaded->m_aWatchedCells[0].object.Get(), nullptr);
    EXPECT_NE(loaded->m_aWatchedCells[0].secondObject.Get(), nullptr);
    // The last value MakeFull set still arrives, so the dropped references left the reading in
    // step with the record.
    EXPECT_EQ(loaded->m_nEquipmentTick, 4321);
    // Comes before the deletions: a watched cell still refers to a stray, which must not go while
    // the player holds it.
    loaded->Release();
    // Each deletion takes the stray off the list, so the loop asks for the last one anew every
    // time and ends when none is left.
    while (!Stray::Live().empty())
        delete Stray::Live().back();
}

// The fuzz target's seeds are this writer's bytes; TARNHELVE_WRITE_SEEDS=1 writes them again.
TEST_F(AIPlayerSave, TheFuzzSeedsAreTheWritersBytes)
{
    // The two seeds are the extremes of the format: a player with empty lists and one with
    // something in every table.
    CAIPlayer fresh;
    testsupport::ExpectCorpusSeeds("fuzz_aiplayer_load", {{"full", Save(MakeFull())}, {"fresh", Save(&fresh)}});
}

} // namespace
} // namespace aitest
