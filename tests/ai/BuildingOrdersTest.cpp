// The computer player's building orders: dropping orders that cannot be met, the site search and its order of
// preference, the clear-site rule, sending the side's own units off a site, the wait for a blocked site, the rings
// that widen when nothing is found, and the loss bookkeeping that gives up bases.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "core/NetTraceLog.h"
#include "objects/CMoveable.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CScriptedActive.h"
#include "players/PlayerObjectList.h"
#include "tests/ai/SiteSearchFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CLevelInfo.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace buildingorderstest
{
namespace
{

class BuildingOrders : public SiteSearchFixture
{
protected:
    // A new building order of the type as the requests file it: clear-site flag set.
    int32_t File(const char* type, int32_t priority = 0)
    {
        CAIOrder order;
        order.kind = CAIOrder::KindBuilding;
        order.type = Type(type);
        order.priority = priority;
        order.clearSite = 1;
        m_ai->FileOrder(order);
        return order.id;
    }
    CAIOrder* Find(int32_t id)
    {
        for (CAIOrder& order : m_ai->m_aOrders)
        {
            if (order.id == id)
                return &order;
        }
        return nullptr;
    }
    // One turn of the order, taken out of the list when it is finished.
    int32_t Execute(int32_t id)
    {
        CAIOrder* order = Find(id);
        EXPECT_NE(order, nullptr);
        if (order == nullptr)
            return -1;
        m_stop = -1;
        m_skip = -1;
        const int32_t done = m_ai->ExecuteBuildingOrder(*order, m_stop, m_skip);
        if (done != 0 && (order = Find(id)) != nullptr)
            m_ai->m_aOrders.RemoveAt(static_cast<int32_t>(order - m_ai->m_aOrders.GetData()));
        return done;
    }
    // Every cell of the square blocked for buildings (occupancy 3), units or not.
    static void Block(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        for (int32_t y = top; y <= bottom; ++y)
        {
            for (int32_t x = left; x <= right; ++x)
                SetOccupancy(x, y, 0, 3);
        }
    }
    static void Free(int32_t left, int32_t top, int32_t width, int32_t depth)
    {
        for (int32_t y = top; y < top + depth; ++y)
        {
            for (int32_t x = left; x < left + width; ++x)
                SetOccupancy(x, y, 0, 0);
        }
    }
    static uint32_t OccupancyAt(int32_t x, int32_t y)
    {
        return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0);
    }

    // A unit of the side standing in the cell (the catalogue's unit types have no terrain table: the unit enters the
    // grid and its cell is marked by hand).
    CMoveable* Unit(CPlayer* side, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(Type("Pikeman"), side, 0, 0));
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr)
            return nullptr;
        m_made.push_back(unit);
        EXPECT_EQ(unit->CScriptedActive::CreatePos(x, y, 0, 0, 0, 0), 1);
        SetOccupancy(x, y, 0, 2);
        return unit;
    }

    // Runs a site search for the Barn around the base as the order does, with the clear-site flag.
    CAISiteSearch SearchBarn(int32_t clearSite, int32_t first, int32_t last)
    {
        aisite::ClearSearchMaps();
        CAISiteSearch search;
        search.type = Type("Barn");
        search.clearSite = clearSite;
        search.category = BuildingRecord("Barn");
        m_ai->GetBuildersCell(search.refX, search.refY, search.refLevel);
        int32_t x = 0;
        int32_t y = 0;
        int32_t level = 0;
        m_ai->RingSearch(
            30, 30, 0, first, last,
            [&](int32_t cx, int32_t cy, int32_t cl, int32_t r, int32_t& lastRadius)
            { return m_ai->TestBuildingSite(cx, cy, cl, r, lastRadius, search); },
            x, y, level);
        return search;
    }

    int32_t m_stop = -1;
    int32_t m_skip = -1;
};

// The commands units are given, as their trace lines tell.
struct UnitCommandTrace
{
    UnitCommandTrace()
    {
        SetNetTraceSwitch(4, 1);
        SetNetTraceOffline(1);
    }
    ~UnitCommandTrace()
    {
        SetNetTraceSwitch(4, 0);
        SetNetTraceOffline(0);
    }
    // The target of the move-and-defend command the unit was given ("" when none).
    std::string TargetOf(const CMoveable& unit) const
    {
        char where[64];
        std::snprintf(where, sizeof where, "m_ptLoc=(0x%x, 0x%x,", static_cast<uint32_t>(unit.GetPosition().x),
                      static_cast<uint32_t>(unit.GetPosition().y));
        for (const std::string& line : capture.Channel(4))
        {
            const size_t at = line.find("nCom=9, pos1=(");
            if (at != std::string::npos && line.find(where) != std::string::npos)
                return line.substr(at + 14, line.find(')', at) - at - 14);
        }
        return "";
    }
    testsupport::TraceCapture capture;
};

TEST_F(BuildingOrders, APlacedOrderPutsTheBuildingOnTheFirstFreeSiteAroundTheBase)
{
    const int32_t id = File("Barn");
    EXPECT_EQ(Execute(id), 1);
    EXPECT_EQ(m_stop, 0);
    EXPECT_EQ(m_skip, 0);
    EXPECT_EQ(m_side->CountBuildingsOfCategory(Type("Barn")), 1);
    // The Barn's 3 x 3 footprint from the base cell, its entrance one cell in.
    EXPECT_EQ(OccupancyAt(31, 31), 4u);
    EXPECT_EQ(Find(id), nullptr);
}

TEST_F(BuildingOrders, OrdersThatCannotBeMetAreDroppedOrWaitForTheirPrerequisite)
{
    // A type at its limit goes without a command.
    EXPECT_EQ(Execute(File("Forbidden")), 1);
    EXPECT_EQ(m_side->CountBuildingsOfCategory(Type("Forbidden")), 0);
    // The Hall needs the Keep: the Keep is ordered one priority higher and the Hall waits.
    const int32_t hall = File("Hall", 7);
    EXPECT_EQ(Execute(hall), 0);
    ASSERT_NE(Find(hall), nullptr);
    // The Hall stands by a road and finds none: a road order may be listed as well.
    std::vector<const CAIOrder*> buildingOrders;
    for (const CAIOrder& order : m_ai->m_aOrders)
    {
        if (order.kind == CAIOrder::KindBuilding)
            buildingOrders.push_back(&order);
    }
    ASSERT_EQ(buildingOrders.size(), 2u);
    EXPECT_EQ(buildingOrders[0]->type, Type("Keep"));
    EXPECT_EQ(buildingOrders[0]->priority, 8);
    EXPECT_EQ(m_side->CountBuildingsOfCategory(Type("Hall")), 0);
}

TEST_F(BuildingOrders, WithoutMoneyTheOrderWaitsAndHoldsOrLetsTheLowerOrdersGo)
{
    const struct
    {
        const char* what;
        float money;
        float moneyMaximum;
        int32_t stop;
        int32_t skip;
    } cases[] = {
        {"too little money", 10.0f, 5000.0f, 1, 0},
        {"a price above the money maximum", 10.0f, 30.0f, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_side->m_money = c.money;
        m_side->m_moneyMaximum = c.moneyMaximum;
        const int32_t id = File("Barn");
        Find(id)->clearSite = 0;
        EXPECT_EQ(Execute(id), 0);
        EXPECT_EQ(m_stop, c.stop);
        EXPECT_EQ(m_skip, c.skip);
        EXPECT_EQ(m_side->CountBuildingsOfCategory(Type("Barn")), 0);
        m_ai->m_aOrders.SetSize(0, -1, 1);
    }
}

TEST_F(BuildingOrders, AHintWithoutASiteInItsRadiusDropsTheOrder)
{
    Block(20, 20, 40, 40);
    const int32_t id = File("Barn");
    Find(id)->hintX = 30;
    Find(id)->hintY = 30;
    Find(id)->hintLevel = 0;
    Find(id)->hintRadius = 2;
    EXPECT_EQ(Execute(id), 1);
    EXPECT_EQ(m_side->CountBuildingsOfCategory(Type("Barn")), 0);
}

TEST_F(BuildingOrders, TheFirstDirectionFollowsTheSideOfTheBaseAndTheTicksParity)
{
    const struct
    {
        uint32_t tick;
        int32_t x;
        int32_t y;
        int32_t direction;
    } cases[] = {
        {1000, 30, 30, 2},
        {1001, 30, 30, 1},
        {1000, 35, 36, 0},
        {1001, 35, 36, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tick + c.x);
        CGame::SetGameTick(c.tick);
        CAISiteSearch search;
        search.category = BuildingRecord("Barn");
        search.refX = 30;
        search.refY = 30;
        int32_t last = 10;
        EXPECT_EQ(m_ai->TestBuildingSite(c.x, c.y, 0, 3, last, search), 1);
        EXPECT_EQ(search.direction, c.direction);
        EXPECT_EQ(search.radius, 3);
        EXPECT_EQ(last, 7);
    }
}

TEST_F(BuildingOrders, RoadSideBuildingsStandBesideARoadCellFacingIt)
{
    // A road along row 30; the Keep (3 x 3, road side) stands above or below it.
    for (int32_t x = 20; x <= 40; ++x)
        SetType(x, 30, 4);
    m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    const struct
    {
        const char* what;
        void (*prepare)();
        int32_t x;
        int32_t y;
        int32_t direction;
    } cases[] = {
        {"north of the road, facing south", [] {}, 31, 28, 2},
        {"north taken: south of the road, facing north", [] { SetOccupancy(30, 29, 0, 3); }, 29, 32, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.prepare();
        CAISiteSearch search;
        search.category = BuildingRecord("Keep");
        search.refX = 30;
        search.refY = 33;
        int32_t last = 10;
        EXPECT_EQ(m_ai->TestBuildingSite(30, 30, 0, 1, last, search), 1);
        EXPECT_EQ(search.x, c.x);
        EXPECT_EQ(search.y, c.y);
        EXPECT_EQ(search.direction, c.direction);
    }
    CAISiteSearch search;
    search.category = BuildingRecord("Keep");
    int32_t last = 10;
    EXPECT_EQ(m_ai->TestBuildingSite(30, 35, 0, 1, last, search), 0) << "not a road cell";
    EXPECT_EQ(search.radius, -1);
}

TEST_F(BuildingOrders, SitesNearAnEnemyStartAreRefused)
{
    // An enemy whose start point lies 20 cells east of the base: within half of that from it no site is taken.
    CPlayer* enemy = AddPlayer(3, CGamePlayer::ControlComputer, 0);
    ASSERT_NE(enemy, nullptr);
    m_world->m_LevelInfo.m_aPlayers[3].x = 50;
    m_world->m_LevelInfo.m_aPlayers[3].y = 30;
    m_world->m_LevelInfo.m_aPlayers[3].dwFlags |= CLevelInfo::PlayerStartSet;
    EXPECT_EQ(m_ai->IsNearEnemyStart(45, 30, 0), 1);
    EXPECT_EQ(m_ai->IsNearEnemyStart(40, 30, 0), 0);
    EXPECT_EQ(m_ai->IsNearEnemyStart(30, 30, 0), 0);
    m_side->GetGamePlayer()->m_enemy = 0;
    EXPECT_EQ(m_ai->IsNearEnemyStart(45, 30, 0), 0);
}

TEST_F(BuildingOrders, PlacingABuildingTakesTheSitesOfOtherOrdersThatItCovers)
{
    const int32_t first = File("Barn");
    const int32_t second = File("Yard");
    const int32_t third = File("Yard");
    for (const int32_t id : {second, third})
    {
        Find(id)->siteX = id == second ? 31 : 45;
        Find(id)->siteY = 31;
        Find(id)->siteLevel = 0;
        Find(id)->siteDirection = 0;
    }
    EXPECT_EQ(Execute(first), 1);
    EXPECT_EQ(Find(second)->siteX, -1);
    EXPECT_EQ(Find(second)->siteDirection, -1);
    EXPECT_EQ(Find(third)->siteX, 45);
}

TEST_F(BuildingOrders, TheBuildersCellIsABuildersOrAFreeCellNearTheStart)
{
    int32_t x = -1;
    int32_t y = -1;
    int32_t level = -1;
    // No builder: the start point when it is free ground, else the nearest free cell around it.
    EXPECT_EQ(m_ai->GetBuildersCell(x, y, level), 0);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 30);
    SetType(30, 30, 8);
    EXPECT_EQ(m_ai->GetBuildersCell(x, y, level), 0);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 29);
    CMoveable* builder = Unit(m_side, 12, 14);
    *m_side->GetBuilderUnits() = new CPlayerUnitList();
    builder->AddRef();
    (*m_side->GetBuilderUnits())->Add(builder);
    EXPECT_EQ(m_ai->GetBuildersCell(x, y, level), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 14);
    EXPECT_EQ(level, 0);
}

TEST_F(BuildingOrders, TwoSitesOnOneRingTakeTheFirstInRingOrder)
{
    // Only the 3 x 3 squares from (32, 28) and (28, 28) are free; both lie on ring 2, (32, 28) first in its order.
    Block(20, 20, 40, 40);
    Free(32, 28, 3, 3);
    Free(28, 28, 3, 3);
    const CAISiteSearch search = SearchBarn(0, 0, 10);
    EXPECT_EQ(search.radius, 2);
    EXPECT_EQ(search.x, 33);
    EXPECT_EQ(search.y, 29);
}

TEST_F(BuildingOrders, ASiteWithOwnUnitsIsTakenOnlyWithoutAFreeSiteWithinFourRings)
{
    for (const int32_t ring : {6, 7})
    {
        SCOPED_TRACE(ring);
        Block(10, 10, 50, 50);
        Free(30, 28, 3, 3);
        SetOccupancy(30, 28, 0, 2);
        Free(30, 30 - ring, 3, 3);
        const CAISiteSearch search = SearchBarn(1, 0, 20);
        if (ring == 6)
        {
            EXPECT_EQ(search.radius, 6);
            EXPECT_EQ(search.y, 30 - ring + 1);
            EXPECT_EQ(search.ownUnits, 0u);
        }
        else
        {
            EXPECT_EQ(search.radius, 2);
            EXPECT_EQ(search.y, 29);
            EXPECT_EQ(search.ownUnits, 1u);
        }
        // Without the clear-site flag a site with units is no site at all.
        EXPECT_EQ(SearchBarn(0, 0, 20).radius, ring);
    }
}

TEST_F(BuildingOrders, OwnUnitsAreSentTwiceTheFootprintAwayAndOthersStay)
{
    CPlayer* enemy = AddPlayer(3, CGamePlayer::ControlComputer, 0);
    ASSERT_NE(enemy, nullptr);
    CMoveable* left = Unit(m_side, 20, 20);
    CMoveable* right = Unit(m_side, 23, 21);
    CMoveable* keeper = Unit(m_side, 21, 20);
    keeper->m_dwUnitState |= CMoveable::StateLeadsGroup;
    CMoveable* foreign = Unit(enemy, 22, 20);
    {
        // A 4 x 2 site from (20, 20).
        UnitCommandTrace trace;
        EXPECT_EQ(m_ai->ClearBuildingSite(20, 20, 0, 4, 2, 0), 0);
        const struct
        {
            const char* what;
            CMoveable* unit;
            const char* target;
        } cases[] = {
            {"left column, top row", left, "0xc, 0x10, 0x0"},
            {"right column, bottom row", right, "0x1f, 0x11, 0x0"},
            {"a unit that keeps the site", keeper, ""},
            {"another side's unit", foreign, ""},
        };
        for (const auto& c : cases)
            EXPECT_EQ(trace.TargetOf(*c.unit), c.target) << c.what;
    }
    {
        // Every own occupant is asked to go when asked for all of them.
        UnitCommandTrace trace;
        EXPECT_EQ(m_ai->ClearBuildingSite(20, 20, 0, 4, 2, 1), 0);
        EXPECT_EQ(trace.TargetOf(*keeper), "0xd, 0x10, 0x0");
        EXPECT_EQ(trace.TargetOf(*foreign), "");
    }
    EXPECT_EQ(m_ai->ClearBuildingSite(40, 40, 0, 4, 2, 0), 1);
    EXPECT_EQ(m_ai->ClearBuildingSite(40, 40, 0, 0, 0, 0), 1);
}

// Near the grid's origin twice the footprint left of a site would wrap to the far side of the map.
TEST_F(BuildingOrders, UnitsSentOffASiteStayOnTheMap)
{
    m_world->m_nBorder = 0;
    CMoveable* unit = Unit(m_side, 1, 10);
    UnitCommandTrace trace;
    EXPECT_EQ(m_ai->ClearBuildingSite(1, 10, 0, 4, 2, 0), 0);
    EXPECT_EQ(trace.TargetOf(*unit), "0x0, 0x6, 0x0");
}

TEST_F(BuildingOrders, ASiteBlockedForMoreThan400TicksIsGivenUp)
{
    for (const int32_t fixedSite : {1, 0})
    {
        SCOPED_TRACE(fixedSite);
        const int32_t id = File("Barn");
        CAIOrder& order = *Find(id);
        order.siteX = 31;
        order.siteY = 31;
        order.siteLevel = 0;
        order.siteDirection = 2;
        order.dropWhenBlocked = fixedSite;
        // Something stands on the site that is not the side's to send away.
        SetOccupancy(30, 30, 0, 2);
        for (int32_t turn = 1; turn <= 10; ++turn)
            ASSERT_EQ(Execute(id), 0) << turn;
        EXPECT_EQ(Find(id)->waited, 400);
        if (fixedSite != 0)
        {
            EXPECT_EQ(Execute(id), 1);
            EXPECT_EQ(Find(id), nullptr);
            continue;
        }
        EXPECT_EQ(Execute(id), 0);
        EXPECT_EQ(Find(id)->siteX, -1);
        EXPECT_EQ(Find(id)->clearSite, 0);
        EXPECT_EQ(Find(id)->waited, 0);
        // The next search looks for a site without units and places the building there.
        EXPECT_EQ(Execute(id), 1);
        EXPECT_EQ(m_side->CountBuildingsOfCategory(Type("Barn")), 1);
        EXPECT_EQ(OccupancyAt(30, 30), 2u);
    }
}

TEST_F(BuildingOrders, ASearchThatFindsNothingWidensTheRingsUpToTheRange)
{
    Block(0, 0, 63, 63);
    m_ai->m_nMaxBuildBaseRange = 12;
    const int32_t id = File("Barn");
    const CAIFootprintClass& rings = m_ai->m_aFootprintClasses[BuildingRecord("Barn")->footprintClass];
    EXPECT_EQ(Execute(id), 0);
    EXPECT_EQ(rings.ringMin, 11);
    EXPECT_EQ(rings.ringMax, 15);
    EXPECT_EQ(m_ai->m_nSiteSearchesExhausted, 0);
    EXPECT_EQ(Execute(id), 0);
    EXPECT_EQ(rings.ringMin, 0);
    EXPECT_EQ(rings.ringMax, 10);
    EXPECT_EQ(m_ai->m_nSiteSearchesExhausted, 1);
    // A road-side building waits for the road order while one is listed.
    CAIOrder road;
    road.kind = CAIOrder::KindRoad;
    m_ai->FileOrder(road);
    const int32_t keep = File("Keep");
    const CAIFootprintClass& keepRings = m_ai->m_aFootprintClasses[BuildingRecord("Keep")->footprintClass];
    EXPECT_EQ(Execute(keep), 0);
    EXPECT_EQ(keepRings.ringMin, 0);
    EXPECT_EQ(keepRings.ringMax, 10);
}

TEST_F(BuildingOrders, RebuildPointsComeFirstAndThoseWithoutASiteAreForgotten)
{
    CAIFootprintClass& rings = m_ai->m_aFootprintClasses[BuildingRecord("Barn")->footprintClass];
    rings.rebuildPoints.Add(CShort3(45, 45, 0));
    rings.rebuildPoints.Add(CShort3(20, 20, 0));
    Block(40, 40, 50, 50);
    const int32_t id = File("Barn");
    EXPECT_EQ(Execute(id), 1);
    EXPECT_EQ(OccupancyAt(21, 21), 4u);
    ASSERT_EQ(rings.rebuildPoints.GetSize(), 1);
    EXPECT_EQ(rings.rebuildPoints[0], CShort3(20, 20, 0));
}

TEST_F(BuildingOrders, LossesNearABaseGiveItUpButNeverTheFirst)
{
    m_ai->m_anSiteCounter.SetSize(CAIPlayer::SiteSlots, -1, 1);
    m_ai->m_aBaseSites.Add(CShort3(50, 50, 2));
    m_ai->m_nCurrentSite = 1;
    m_ai->m_wSitesTaken = 0x6;
    for (CAIFootprintClass& rings : m_ai->m_aFootprintClasses)
    {
        rings.ringMin = 16;
        rings.ringMax = 20;
    }
    m_ai->m_nSearchRadius = 25;
    m_ai->m_nSiteSearchesExhausted = 2;
    m_ai->m_rcBase = CInt4(40, 40, 60, 60);
    auto lose = [this](int32_t x, int32_t y)
    {
        auto* building = new CBuilding();
        ASSERT_EQ(building->InitFromType(Type("Barn")), 1);
        building->SetPosition(CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128), 0),
                              CByte3(), 0);
        m_ai->RecordLossPoint(building);
        building->Release();
    };
    for (int32_t i = 0; i < 5; ++i)
        lose(31, 32);
    EXPECT_EQ(m_ai->m_aBaseSites.GetSize(), 2);
    EXPECT_EQ(m_ai->m_aFootprintClasses[0].rebuildPoints.GetSize(), 5);
    EXPECT_EQ(m_ai->m_aFootprintClasses[0].rebuildPoints[0], CShort3(31, 32, 0));
    lose(55, 52);
    lose(45, 50);
    EXPECT_EQ(m_ai->m_aBaseSites.GetSize(), 2);
    EXPECT_EQ(m_ai->m_anSiteCounter[2], 2);
    lose(50, 60);
    ASSERT_EQ(m_ai->m_aBaseSites.GetSize(), 1);
    EXPECT_EQ(m_ai->m_nCurrentSite, 0);
    EXPECT_EQ(m_ai->m_anSiteCounter[2], 12000);
    EXPECT_EQ(m_ai->m_wSitesBlocked, 0x4);
    EXPECT_EQ(m_ai->m_wSitesTaken, 0x2);
    for (const CAIFootprintClass& rings : m_ai->m_aFootprintClasses)
    {
        EXPECT_EQ(rings.ringMin, 0);
        EXPECT_EQ(rings.ringMax, 10);
    }
    EXPECT_EQ(m_ai->m_nSearchRadius, 10);
    EXPECT_EQ(m_ai->m_nSiteSearchesExhausted, 0);
    EXPECT_EQ(m_ai->m_rcBase, CInt4());
    m_ai->RecordLossPoint(nullptr);
}

} // namespace
} // namespace buildingorderstest
