// The order task: orders age, expire and climb in priority; each run offers at most one building order and none while
// a road order is listed; an executor that stops ends the run; orders without executor wait, unknown kinds go.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "tests/ai/SiteSearchFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orderexecutiontest
{
namespace
{

class OrderExecution : public SiteSearchFixture
{
protected:
    // Two buildings without road side that stand on level 0, and a race that lays roads.
    std::string ExtraTypes() const override
    {
        return "category race 1 type 10\n"
               "record \"Folk\" size 46 @3 null @5 null @7 null @9 null @11 null @13 5 @14 null @16 null @18 null "
               "@30 null @32 null @34 null @36 null @38 null @44 null\n"
               "category race 1 type 4\n"
               "record \"Depot\" size 125 @0 0x10111 @1 \"Big\" @13 40 @23 100 @92 6 @94 0x4010\n"
               "category race 1 type 4\n"
               "record \"Store\" size 125 @0 0x10111 @1 \"Big\" @13 40 @23 100 @92 6 @94 0x4010\n";
    }
    // An order of the kind and type filed at the tick.
    int32_t File(int32_t kind, int32_t type, int32_t priority, uint32_t tick)
    {
        CGame::SetGameTick(tick);
        CAIOrder order;
        order.kind = kind;
        order.type = type;
        order.priority = priority;
        if (kind == CAIOrder::KindBuilding)
        {
            order.siteDirection = -1;
            order.clearSite = 1;
        }
        if (kind == CAIOrder::KindUnit)
            order.producer = Type("Keep");
        m_ai->FileOrder(order);
        return order.id;
    }
    const CAIOrder* Find(int32_t id) const
    {
        for (const CAIOrder& order : m_ai->m_aOrders)
        {
            if (order.id == id)
                return &order;
        }
        return nullptr;
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const CAIOrder& order : m_ai->m_aOrders)
            ids.push_back(order.id);
        return ids;
    }
    // A headquarters that makes Peasants (20) and Carts (40).
    CBuilding* PlaceHeadquarters()
    {
        CBuilding* keep = Place("Keep", 45, 45);
        keep->SwitchOn(1);
        return keep;
    }
    // Whether the side has a building of the type (types without construction site stand at once).
    bool Placed(const char* type) { return m_side->HasBuildingOfKind(Type(type)) != 0; }
};

TEST_F(OrderExecution, UnservedOrdersExpireByAgeButARoadBeingLaidNever)
{
    const struct
    {
        const char* what;
        int32_t kind;
        bool hasStart;
        uint32_t age;
        bool stays;
    } cases[] = {
        {"building at 12000", CAIOrder::KindBuilding, false, 12000, true},
        {"building at 12001", CAIOrder::KindBuilding, false, 12001, false},
        {"unit at 12001", CAIOrder::KindUnit, false, 12001, false},
        {"bridge at 24000", CAIOrder::KindBridge, false, 24000, true},
        {"bridge at 24001", CAIOrder::KindBridge, false, 24001, false},
        {"road searching at 12001", CAIOrder::KindRoad, false, 12001, false},
        {"road laying at 500000", CAIOrder::KindRoad, true, 500000, true},
    };
    constexpr uint32_t Filed = 2000;
    const int32_t peasant = Type("Peasant");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_aOrders.SetSize(0, -1, 1);
        m_ai->SetUnitProdCount(peasant, 5);
        const int32_t id = File(c.kind, c.kind == CAIOrder::KindUnit ? peasant : -1, 3, Filed);
        if (c.hasStart)
            m_ai->m_aOrders[0].siteX = 20;
        m_ai->m_aProdCounts[0].ordered = 1;
        CGame::SetGameTick(Filed + c.age);
        m_ai->AgeOrders();
        EXPECT_EQ(Find(id) != nullptr, c.stays);
        // An expired unit order takes back its ordered unit.
        EXPECT_EQ(m_ai->m_aProdCounts[0].ordered, c.kind == CAIOrder::KindUnit ? 0 : 1);
        m_ai->SetUnitProdCount(peasant, -1);
    }
}

TEST_F(OrderExecution, AWaitingOrderClimbsAPointOnTheTenthRunAndKeepsItsAge)
{
    const int32_t waiting = File(CAIOrder::KindBridge, -1, 5, 100);
    for (int32_t run = 1; run <= 9; ++run)
    {
        CGame::SetGameTick(100 + 40 * run);
        m_ai->AgeOrders();
    }
    EXPECT_EQ(Find(waiting)->priority, 5);
    EXPECT_EQ(Find(waiting)->waitingTime, 360);
    // Orders of the priority it climbs to, older and younger than it.
    const int32_t older = File(CAIOrder::KindBridge, -1, 6, 50);
    const int32_t younger = File(CAIOrder::KindBridge, -1, 6, 460);
    CGame::SetGameTick(500);
    m_ai->AgeOrders();
    EXPECT_EQ(Find(waiting)->priority, 6);
    EXPECT_EQ(Find(waiting)->waitingTime, 0);
    EXPECT_EQ(Find(waiting)->creationTick, 100u);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{older, waiting, younger}));
}

TEST_F(OrderExecution, ARunOffersOneBuildingOrderAndNoneWhileARoadIsListed)
{
    m_side->m_money = 5000.0f;
    const int32_t barn = File(CAIOrder::KindBuilding, Type("Depot"), 9, 10);
    const int32_t yard = File(CAIOrder::KindBuilding, Type("Store"), 2, 10);
    // The road order stands below both, and no start can be found for it.
    m_ai->m_dwFeatures |= CAIPlayer::FeatureRoads;
    ASSERT_EQ(m_ai->AddRoadOrder(1), 1);
    CGame::SetGameTick(40);
    m_ai->ExecuteOrders();
    EXPECT_FALSE(Placed("Depot"));
    EXPECT_FALSE(Placed("Store"));
    ASSERT_NE(Find(barn), nullptr);
    EXPECT_EQ(Find(barn)->siteX, -1);

    // Without the road order the first building order is placed; the second waits for the next run.
    for (int32_t i = 0; i < m_ai->m_aOrders.GetSize(); ++i)
    {
        if (m_ai->m_aOrders[i].kind == CAIOrder::KindRoad)
            m_ai->m_aOrders.RemoveAt(i);
    }
    CGame::SetGameTick(80);
    m_ai->ExecuteOrders();
    EXPECT_EQ(Find(barn), nullptr);
    EXPECT_TRUE(Placed("Depot"));
    EXPECT_FALSE(Placed("Store"));
    ASSERT_NE(Find(yard), nullptr);
    EXPECT_EQ(Find(yard)->siteX, -1);
    CGame::SetGameTick(120);
    m_ai->ExecuteOrders();
    EXPECT_EQ(Find(yard), nullptr);
    EXPECT_TRUE(Placed("Store"));
}

TEST_F(OrderExecution, AnOrderThatCannotBePaidEndsTheRun)
{
    CBuilding* keep = PlaceHeadquarters();
    m_ai->BuildUnitCatalogue();
    m_side->m_money = 30.0f;
    const int32_t peasant = File(CAIOrder::KindUnit, Type("Peasant"), 1, 10);
    const int32_t cart = File(CAIOrder::KindUnit, Type("Cart"), 5, 10);
    CGame::SetGameTick(40);
    m_ai->ExecuteOrders();
    EXPECT_NE(Find(cart), nullptr);
    EXPECT_NE(Find(peasant), nullptr);
    EXPECT_EQ(keep->GetQueue().GetSize(), 0);

    // A bridge order without cells to build is finished, an unknown kind and an equipment order of an item the
    // database does not know go, and the Peasant is made.
    m_ai->m_aOrders.SetSize(0, -1, 1);
    const int32_t bridge = File(CAIOrder::KindBridge, -1, 9, 50);
    const int32_t equipment = File(CAIOrder::KindEquipment, -1, 8, 50);
    const int32_t unknown = File(7, -1, 7, 50);
    const int32_t second = File(CAIOrder::KindUnit, Type("Peasant"), 1, 50);
    CGame::SetGameTick(80);
    m_ai->ExecuteOrders();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{}));
    EXPECT_EQ(Find(bridge), nullptr);
    EXPECT_EQ(Find(equipment), nullptr);
    EXPECT_EQ(Find(unknown), nullptr);
    EXPECT_EQ(Find(second), nullptr);
    EXPECT_EQ(keep->GetQueue().GetSize(), 1);
}

// Scripts may set any build range. With no free site anywhere, a search whose rings have grown far beyond the map
// still ends within the map's rings, and the rings move on as usual.
TEST_F(OrderExecution, AHugeBuildRangeWithNoFreeSiteEndsTheRun)
{
    for (int32_t y = 0; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
            SetType(x, y, 8);
    }
    m_ai->SetMaxBuildBaseRange(2000000000);
    m_side->m_baseRadius = 2000000000;
    constexpr int32_t Far = 1999999990;
    for (CAIFootprintClass& footprint : m_ai->m_aFootprintClasses)
    {
        footprint.ringMin = 0;
        footprint.ringMax = Far;
    }
    const int32_t depot = File(CAIOrder::KindBuilding, Type("Depot"), 5, 10);
    CGame::SetGameTick(40);
    m_ai->ExecuteOrders();
    ASSERT_NE(Find(depot), nullptr);
    const int32_t at = m_ai->FindBuildingTypeRecord(Type("Depot"));
    ASSERT_GE(at, 0);
    const CAIFootprintClass& footprint = m_ai->m_aFootprintClasses[m_ai->m_aBuildingTypes[at].footprintClass];
    EXPECT_EQ(footprint.ringMin, Far + 1);
    EXPECT_EQ(footprint.ringMax, Far + 5);

    // The road search as well.
    m_ai->m_dwFeatures |= CAIPlayer::FeatureRoads;
    m_ai->m_dwFeatures &= ~CAIPlayer::FeatureDoubleRoads;
    m_ai->m_nSearchRadius = Far;
    ASSERT_EQ(m_ai->AddRoadOrder(1), 1);
    CGame::SetGameTick(80);
    m_ai->ExecuteOrders();
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 2);
    EXPECT_EQ(m_ai->m_nSearchRadiusDone, Far + 1);
    EXPECT_EQ(m_ai->m_nSearchRadius, Far + 5);
}

} // namespace
} // namespace orderexecutiontest
