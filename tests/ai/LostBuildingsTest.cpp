// Lost buildings and base upkeep: killed buildings are remembered and filed for rebuilding, the records wait or go
// by their place and are ordered where the building can stand again, dangerous places keep the site search away,
// harvesters get more delivery buildings, unreachable old construction sites are given up and units blocking a
// docking cell are sent off. Entries of saved tables that name no building are dropped unread.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "app/state/CGame.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "tests/ai/WorkersFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lostbuildingstest
{
namespace
{

using workerstest::Fighter;

// A delivery building whose docking cell lies three cells from its own, outside its 2 x 2 footprint.
constexpr const char* kDepotTypes = R"(
category race 1 type 4
record "Depot" size 125 @0 0x10111 @1 "Docked" @13 10 @23 100 @92 2 @94 0x10
)";

// A building that was hit for the last time and is still falling: off service, still on the map and listed.
class Falling : public CBuilding
{
public:
    void Fall() { m_flags &= ~FlagActive; }
};

// Works on the fixture's own AI player. Losses fills the memory that LossesAt and IsDangerousPlace
// read back. The table tests of rebuilding and harvester buildings call TearDown and SetUp by
// hand, so both must bear being run several times in one test.
class LostBuildings : public WorkersFixture
{
protected:
    void SetUp() override
    {
        // The Depot record names the mesh "Docked", so the mesh is registered ahead of the base
        // set-up.
        CMeshInfo docked = Mesh("Docked", {1, 1, 1, 1});
        // Positions count 256 to a cell, so this is three whole cells along y. The docking test
        // relies on it to find the entrance outside the building's own ground.
        docked.m_slots[CBuilding::SlotDock].position = CShort3(0, 3 * 256, 0);
        // Every footprint slot gets the same square, so the ground taken does not depend on which
        // slot is used.
        for (uint32_t& footprint : docked.m_footprints)
            footprint = cataloguetest::Square2;
        m_meshes.Register(docked);
        WorkersFixture::SetUp();
    }
    std::string ExtraTypes() const override { return WorkersFixture::ExtraTypes() + kDepotTypes; }

    // Does the placing by hand because the object has to be of the class Falling. It goes into
    // m_made so that ReleaseMadeObjects can release it with the others.
    Falling* PlaceFalling(const char* type, int32_t x, int32_t y, int32_t direction)
    {
        auto* building = new Falling();
        EXPECT_EQ(building->InitFromType(Type(type)), 1) << type;
        building->SetPlayer(m_side);
        EXPECT_EQ(building->PlaceAtCell(x, y, 0, direction, 0, 0), 1) << type;
        m_made.push_back(building);
        return building;
    }
    // Each call stands for one loss at the same cell, and the tests rely on them adding up:
    // Losses(20, 20, 4) is one more than a rebuild record puts up with.
    void Losses(int32_t x, int32_t y, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_ai->RememberPlace(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0), 6, 10, 2400,
                                m_ai->m_aLossMemory);
    }
    // Reads the plain count, without the thresholds that IsDangerousPlace applies to it.
    int32_t LossesAt(int32_t x, int32_t y) const
    {
        return CountRememberedLosses(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0), m_ai->m_aLossMemory);
    }
    // The assertion keeps a negative index from RemoveAt, but it leaves only this helper; the
    // calling test runs on.
    void RemoveFromCatalogue(const char* type)
    {
        const int32_t at = m_ai->FindBuildingTypeRecord(Type(type));
        ASSERT_GE(at, 0) << type;
        m_ai->m_aBuildingTypes.RemoveAt(at);
    }
    // Counts over the unit's whole order list, so successive calls give running totals, not the
    // orders of the last run.
    static int32_t SentOff(const Fighter* unit)
    {
        int32_t count = 0;
        for (const workerstest::SOrder& order : unit->orders)
            count += order.number == 9 ? 1 : 0;
        return count;
    }
};

// A loss is remembered in every row. Filing it also needs the rebuild feature, a building that is
// not of kind 1 and a category in the catalogue; each of the last three rows lacks one of these.
TEST_F(LostBuildings, AKilledBuildingIsRememberedAndFiledOnlyWhileLostBuildingsAreRebuilt)
{
    struct SCase
    {
        const char* what;
        const char* type;
        bool rebuild;
        bool catalogued;
        bool filed;
    };
    const std::vector<SCase> cases = {
        {"a tower", "Tower", true, true, true},
        {"a tower while lost buildings are not rebuilt", "Tower", false, true, false},
        {"a factory (kind 1)", "Hall", true, true, false},
        {"a tower of a category out of the catalogue", "Tower", true, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One AI player serves all rows, so the tables are emptied first; otherwise the counts
        // below would include the entries of earlier rows.
        m_ai->m_aLossMemory.SetSize(0, -1, 1);
        m_ai->m_aRebuildList.SetSize(0, -1, 1);
        m_ai->m_aBuildings.SetSize(0, -1, 1);
        // Brings back a category that an earlier row may have taken out.
        m_ai->BuildBuildingCatalogue();
        if (!c.catalogued)
            RemoveFromCatalogue(c.type);
        // Sets the bit as well as clearing it, because the features carry over: the second row
        // switches rebuilding off and the third needs it on again.
        m_ai->m_dwFeatures = c.rebuild ? (m_ai->m_dwFeatures | CAIPlayer::FeatureRebuildLost)
                                       : (m_ai->m_dwFeatures & ~CAIPlayer::FeatureRebuildLost);
        Falling* killed = PlaceFalling(c.type, 20, 20, 64);
        CBuilding* standing = Place("Tower", 40, 40);
        // Added only if placing has not listed it already, so that the list holds one entry for it
        // and the loss counts once.
        if (m_ai->m_aBuildings.FindObject(killed) < 0)
            m_ai->m_aBuildings.AddObject(killed);
        // It falls only after it is listed, since the update has to meet an entry of its list that
        // has gone out of service.
        killed->Fall();

        m_ai->UpdateLostBuildings();
        EXPECT_EQ(LossesAt(20, 20), 1);
        ASSERT_EQ(m_ai->m_aBuildings.GetSize(), 1);
        EXPECT_EQ(m_ai->m_aBuildings[0].Get(), standing);
        ASSERT_EQ(m_ai->m_aRebuildList.GetSize(), c.filed ? 1 : 0);
        if (c.filed)
        {
            const CAILostBuilding& lost = m_ai->m_aRebuildList[0];
            EXPECT_EQ(lost.category, static_cast<int32_t>(Category(c.type)));
            EXPECT_EQ(lost.place, CShort3(20, 20, 0));
            EXPECT_EQ(lost.direction, 64);
        }
        // Clears cells (20, 20) and (40, 40), where the next row places its own pair.
        ReleaseMadeObjects(m_made);
    }
}

TEST_F(LostBuildings, EntriesOfSavedTablesThatNameNoBuildingAreDroppedUnread)
{
    CBuilding* depot = Place("Depot", 30, 30);
    CBuilding* tower = Place("Tower", 40, 40);
    Fighter* unit = MakeFighter(10, 10);
    // A save may leave a reference empty, and the watched cells take any object.
    m_ai->m_aBuildings.SetSize(0, -1, 1);
    // Of the three entries, an empty reference, a fighter and a tower, only the tower may stay,
    // and neither of the others may count as a loss.
    m_ai->m_aBuildings.Add(CAIBuildingList::Ref());
    m_ai->m_aBuildings.AddObject(unit);
    m_ai->m_aBuildings.AddObject(tower);
    // The casts give both list elements the one type that the braced list needs.
    for (CGeneric* object : {static_cast<CGeneric*>(nullptr), static_cast<CGeneric*>(unit)})
    {
        CAIWatchedCell record;
        record.object.Reset(object);
        record.secondObject.Reset(unit);
        record.cellKey = object == nullptr ? 1 : 2;
        m_ai->m_aWatchedCells.InsertSorted(record);
    }
    CGame::SetGameTick(5000);

    m_ai->UpdateLostBuildings();
    ASSERT_EQ(m_ai->m_aBuildings.GetSize(), 1);
    EXPECT_EQ(m_ai->m_aBuildings[0].Get(), tower);
    EXPECT_TRUE(m_ai->m_aLossMemory.IsEmpty());
    EXPECT_TRUE(m_ai->m_aRebuildList.IsEmpty());

    m_ai->ThinkDockWatch();
    EXPECT_TRUE(m_ai->m_aWatchedCells.IsEmpty());
    // The unit is also the second object of both records, the place of the blocker, so an order
    // here would mean that a record was acted on before it was dropped.
    EXPECT_TRUE(unit->orders.empty());
    (void)depot;
}

// With range 36, near reaches 18 cells: x = 48 takes six losses and x = 49 only two. With range
// 10, half would be 5, so the minimum of 10 holds: x = 40 is still near and x = 41 is not.
TEST_F(LostBuildings, NearTheBaseSixLossesMakeAPlaceDangerousFartherAwayTwo)
{
    struct SCase
    {
        int32_t range;
        int32_t x;
        int32_t losses;
        int32_t dangerous;
    };
    // The base is at (30, 30); "near" reaches half the build range, at least 10 cells.
    const std::vector<SCase> cases = {
        {36, 48, 0, 0}, {36, 48, 5, 0}, {36, 48, 6, 1}, {36, 49, 1, 0},
        {36, 49, 2, 1}, {10, 40, 5, 0}, {10, 40, 6, 1}, {10, 41, 2, 1},
    };
    for (const SCase& c : cases)
    {
        m_ai->m_aLossMemory.SetSize(0, -1, 1);
        m_ai->SetMaxBuildBaseRange(c.range);
        Losses(c.x, 30, c.losses);
        EXPECT_EQ(m_ai->IsDangerousPlace(c.x, 30, 0), c.dangerous)
            << "range " << c.range << ", x " << c.x << ", " << c.losses << " losses";
    }
    // Another level is another place.
    EXPECT_EQ(m_ai->IsDangerousPlace(41, 30, 1), 0);
}

TEST_F(LostBuildings, TheSiteSearchKeepsOffADangerousPlace)
{
    // Without the money the order keeps the site it found and waits.
    m_side->m_money = 0.0f;
    // The order stays in the table while the money is missing, so the lambda below can run the
    // same one twice.
    ASSERT_EQ(m_ai->OrderBuilding(Type("Barn"), 5), 1);
    // Returns how far from the base the site search ends. It uses EXPECT throughout, as ASSERT
    // works only in functions that return nothing.
    const auto distanceOfSite = [this]
    {
        int32_t stop = 0;
        int32_t skip = 0;
        CAIOrder& order = m_ai->m_aOrders[0];
        // Forgets the site of the run before, which the order would otherwise keep, and so forces
        // a new search.
        order.siteX = -1;
        EXPECT_EQ(m_ai->ExecuteBuildingOrder(order, stop, skip), 0);
        EXPECT_NE(order.siteX, -1);
        EXPECT_EQ(m_ai->IsDangerousPlace(order.siteX, order.siteY, order.siteLevel), 0);
        return aisite::OctagonalDistance(order.siteX - 30, order.siteY - 30);
    };
    // Shows that a site within 6 cells exists without losses, so the greater distance below is the
    // work of the losses.
    EXPECT_LE(distanceOfSite(), 6);
    // Six losses at the base make every cell within 6 of it too dangerous to build on.
    Losses(30, 30, 6);
    EXPECT_GT(distanceOfSite(), 6);
}

// A record has three ways to end: ordered and removed, kept to wait, or removed without an order
// when kept and ordered are both false.
TEST_F(LostBuildings, ARebuildRecordIsOrderedWaitsOrGoesByItsPlace)
{
    struct SCase
    {
        const char* what;
        std::function<void()> setUp;
        bool kept;
        bool ordered;
    };
    const std::vector<SCase> cases = {
        {"a free place", [] {}, false, true},
        {"three losses there", [this] { Losses(20, 20, 3); }, false, true},
        {"four losses there", [this] { Losses(20, 20, 4); }, true, false},
        {"an order of the category", [this] { m_ai->OrderBuilding(Type("Barn"), 2); }, true, false},
        {"a site of the category", [this] { Site(50, 50, "Barn"); }, true, false},
        {"the category out of the catalogue", [this] { RemoveFromCatalogue("Barn"); }, false, true},
        {"a building standing on the cell", [] { SetOccupancy(20, 20, 0, aisite::OccupancyObject); }, false, false},
        {"a blocked place", [] { SetType(21, 21, 8); }, false, false},
        {"rebuilding switched off", [this] { m_ai->m_dwFeatures &= ~CAIPlayer::FeatureRebuildLost; }, true, false},
        // What a damaged save may hold.
        {"a category without a template",
         [this] { m_ai->m_aRebuildList[0].category = static_cast<int32_t>(Category("Broken")); }, false, false},
        {"a place off the map", [this] { m_ai->m_aRebuildList[0].place = CShort3(300, -4, 9); }, false, false},
    };
    const int32_t barn = static_cast<int32_t>(Category("Barn"));
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Gives each row a fresh world. The framework's own TearDown matches the last SetUp, and
        // the row functions reach the new AI player because they capture this and not m_ai.
        TearDown();
        SetUp();
        m_ai->m_aRebuildList.Add({barn, CShort3(20, 20, 0), 128});
        // Runs after the record is added, because two rows spoil that very record.
        c.setUp();
        // Counted after the row's own set-up, since one row places an order of its own there.
        const int32_t ordersBefore = m_ai->m_aOrders.GetSize();

        m_ai->ThinkRebuild();
        EXPECT_EQ(m_ai->m_aRebuildList.GetSize(), c.kept ? 1 : 0);
        ASSERT_EQ(m_ai->m_aOrders.GetSize(), ordersBefore + (c.ordered ? 1 : 0));
        if (c.ordered)
        {
            const CAIOrder& order = m_ai->m_aOrders[m_ai->m_aOrders.GetSize() - 1];
            EXPECT_EQ(order.kind, CAIOrder::KindBuilding);
            EXPECT_EQ(order.type, barn);
            EXPECT_EQ(order.priority, 0);
            EXPECT_EQ(CShort3(static_cast<int16_t>(order.siteX), static_cast<int16_t>(order.siteY),
                              static_cast<int16_t>(order.siteLevel)),
                      CShort3(20, 20, 0));
            // The record holds 128 and the order 2, as 128 / 64: a direction of 64 is one step of
            // the order.
            EXPECT_EQ(order.siteDirection, 2);
            // Matters for the row without the category in the catalogue: ordering the building
            // puts it back.
            EXPECT_GE(m_ai->FindBuildingTypeRecord(barn), 0);
        }
    }
}

TEST_F(LostBuildings, ARecordWaitsWhileItsPlaceHoldsFourLossesAndGoesOnceSomebodyBuildsThere)
{
    m_ai->m_aRebuildList.Add({static_cast<int32_t>(Category("Barn")), CShort3(20, 20, 0), 0});
    Losses(20, 20, 4);
    // Several runs show that waiting alone neither uses up the record nor lets an order through.
    for (int32_t run = 0; run < 3; ++run)
        m_ai->ThinkRebuild();
    EXPECT_EQ(m_ai->m_aRebuildList.GetSize(), 1);
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());

    // The four losses are still remembered here, so a taken cell removes the record even while the
    // place is too dangerous to build on.
    Place("Shed", 20, 20);
    m_ai->ThinkRebuild();
    EXPECT_TRUE(m_ai->m_aRebuildList.IsEmpty());
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());
}

// Two buildings with 3 places each have room for 6. Nine harvesters are still put up with and the
// tenth brings an order, while without any building the first harvester is enough. With 0 places
// per building nothing is ordered.
TEST_F(LostBuildings, ManyHarvestersGetAnotherProducingBuilding)
{
    struct SCase
    {
        const char* what;
        int32_t buildings;
        int32_t perBuilding;
        int32_t harvesters;
        bool ordered;
    };
    const std::vector<SCase> cases = {
        {"none yet, no harvester", 0, 3, 0, false},   {"none yet, the first harvester", 0, 3, 1, true},
        {"two for 9 harvesters", 2, 3, 9, false},     {"two for 10 harvesters", 2, 3, 10, true},
        {"no room in the buildings", 0, 0, 1, false},
    };
    const int32_t keep = Type("Keep");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (int32_t i = 0; i < c.buildings; ++i)
            Place("Keep", 20 + 6 * i, 40);
        m_side->SetMaxUnitsCountInBuilding(keep, c.perBuilding);
        ASSERT_EQ(m_side->GetGroupBuildingCount(keep), c.buildings);
        CAIUnitType harvester;
        harvester.type = static_cast<uint32_t>(Type("Peasant"));
        harvester.unitClass = CAIUnitType::ClassHarvester;
        harvester.producer = keep;
        harvester.count = c.harvesters;
        // The count is written straight into the type record, so no harvester has to stand on the
        // map.
        m_ai->m_aUnitTypes.InsertSorted(harvester);

        m_ai->ThinkHarvesterBuildings();
        ASSERT_EQ(m_ai->m_aOrders.GetSize(), c.ordered ? 1 : 0);
        if (c.ordered)
        {
            EXPECT_EQ(m_ai->m_aOrders[0].type, keep);
            EXPECT_EQ(m_ai->m_aOrders[0].priority, 1);
            EXPECT_EQ(m_ai->m_aOrders[0].hintX, -1);
        }
    }
}

// The first three runs each lack one condition: the harvesting switch, both lost category
// features, or a producer. One check covers all three, and the last run, with everything restored,
// shows that nothing else held the order back.
TEST_F(LostBuildings, HarvesterBuildingsNeedHarvestingAndALostCategoryFeature)
{
    CAIUnitType harvester;
    harvester.type = static_cast<uint32_t>(Type("Peasant"));
    harvester.unitClass = CAIUnitType::ClassHarvester;
    harvester.producer = Type("Keep");
    harvester.count = 1;
    m_ai->m_aUnitTypes.InsertSorted(harvester);
    m_side->SetMaxUnitsCountInBuilding(Type("Keep"), 3);
    const uint32_t features = m_ai->m_dwFeatures;

    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskHarvesting;
    m_ai->ThinkHarvesterBuildings();
    m_ai->m_dwTaskSwitches |= CAIPlayer::TaskHarvesting;
    m_ai->m_dwFeatures &= ~(CAIPlayer::FeatureRecordLostCategories | CAIPlayer::FeatureNoLostCategories);
    m_ai->ThinkHarvesterBuildings();
    m_ai->m_dwFeatures = features;
    m_ai->m_aUnitTypes[0].producer = -1;
    m_ai->ThinkHarvesterBuildings();
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());

    m_ai->m_aUnitTypes[0].producer = Type("Keep");
    m_ai->ThinkHarvesterBuildings();
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 1);
}

TEST_F(LostBuildings, AnUnreachableConstructionSiteIsGivenUpOnceItStoodForAnHour)
{
    // A river at x = 32 parts the builder's side from the far sites.
    for (int32_t y = 0; y < 64; ++y)
        SetType(32, y, 8);
    // The river is so far only written into the cells; the regions have to be rebuilt before its
    // banks count as parted.
    m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    // The sites take this tick as their start, so they come of age at 1000 + 3600 = 4600.
    CGame::SetGameTick(1000);
    CBuilding* near = Site(20, 30);
    CBuilding* far = Site(45, 20);
    CBuilding* farther = Site(45, 40);

    // Without a builder nothing is given up.
    CGame::SetGameTick(9000);
    // At tick 9000 the sites are old enough, so the missing builder is the only thing that keeps
    // them.
    m_ai->ThinkAbandonSites();
    EXPECT_TRUE(far->IsActive());

    MakeBuilder(10, 30);
    // The clock goes back to one tick before the sites come of age.
    CGame::SetGameTick(4599);
    m_ai->ThinkAbandonSites();
    EXPECT_TRUE(far->IsActive());
    EXPECT_TRUE(farther->IsActive());

    // At most one site goes in a run.
    CGame::SetGameTick(4600);
    m_ai->ThinkAbandonSites();
    // Just as old as the others, but on the builder's bank, so it stays through both runs.
    EXPECT_TRUE(near->IsActive());
    EXPECT_FALSE(far->IsActive());
    EXPECT_TRUE(farther->IsActive());
    m_ai->ThinkAbandonSites();
    EXPECT_TRUE(near->IsActive());
    EXPECT_FALSE(farther->IsActive());
}

TEST_F(LostBuildings, AUnitBlockingADockingCellIsSentOffAfter600TicksAndAgainEvery600)
{
    CBuilding* depot = Place("Depot", 30, 30);
    CGame::SetGameTick(2000);
    m_ai->ThinkDockWatch();
    EXPECT_TRUE(m_ai->m_aWatchedCells.IsEmpty());

    CShort3 dock;
    uint8_t angle = 0;
    depot->GetEntrance(dock, angle);
    // The blocker has to stand on free ground, not on the 2 x 2 cells of the building.
    ASSERT_FALSE(dock.GetCellX() >= 30 && dock.GetCellX() <= 31 && dock.GetCellY() >= 30 && dock.GetCellY() <= 31);
    Fighter* blocker = MakeFighter(dock.GetCellX(), dock.GetCellY());
    m_ai->ThinkDockWatch();
    ASSERT_EQ(m_ai->m_aWatchedCells.GetSize(), 1);
    EXPECT_EQ(m_ai->m_aWatchedCells[0].object.Get(), depot);
    EXPECT_EQ(m_ai->m_aWatchedCells[0].secondObject.Get(), blocker);
    EXPECT_EQ(m_ai->m_aWatchedCells[0].tick, 2000);

    // Pairs of tick and orders so far. The watch began at 2000, and more than 600 ticks must pass:
    // 2600 is too early, 2601 sends the unit off. The wait then starts anew, so 3201 is too early,
    // 3202 brings the second order and 3900 the third.
    const std::vector<std::pair<uint32_t, int32_t>> runs = {{2600, 0}, {2601, 1}, {3201, 1}, {3202, 2}, {3900, 3}};
    for (const auto& [tick, sent] : runs)
    {
        CGame::SetGameTick(tick);
        m_ai->ThinkDockWatch();
        EXPECT_EQ(SentOff(blocker), sent) << "tick " << tick;
    }
    ASSERT_FALSE(blocker->orders.empty());
    EXPECT_EQ(blocker->orders.back().level, 0);

    // A building that is gone takes its record with it.
    depot->UnregisterNet(0);
    // The blocker has not moved, so it is the missing building that ends the watch.
    m_ai->ThinkDockWatch();
    EXPECT_TRUE(m_ai->m_aWatchedCells.IsEmpty());
}

} // namespace
} // namespace lostbuildingstest
