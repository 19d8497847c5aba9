// Building and unit order requests: one order per type raised but never lowered, the list sorted by priority and
// age, prerequisites requested first, sites and lost categories, the default priority of unit orders, fixed sites
// and the production question.
#include "ai/tasks/OrderRequests.h"

#include "tests/ai/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orderstest
{

// The list as (type name, priority) pairs, top first.
using Listing = std::vector<std::pair<std::string, int32_t>>;

} // namespace orderstest

class OrderRequests : public CatalogueFixture
{
protected:
    orderstest::Listing List() const
    {
        orderstest::Listing listing;
        for (const CAIOrder& order : m_ai->m_aOrders)
        {
            const CParRecord* record = order.type >= 0 ? CParamDatabase::Instance().GetRecord(order.type) : nullptr;
            const char* name = record != nullptr ? record->GetName() : nullptr;
            listing.emplace_back(name != nullptr ? name : "?", order.priority);
        }
        return listing;
    }
    const CAIOrder* OrderOf(const char* name) const
    {
        for (const CAIOrder& order : m_ai->m_aOrders)
        {
            if (order.type == Type(name))
                return &order;
        }
        return nullptr;
    }
    int32_t Request(const char* name, int32_t priority) { return m_ai->OrderBuilding(Type(name), priority); }
};

TEST_F(OrderRequests, ARequestRaisesTheListedOrderAndNeverLowersIt)
{
    CGame::SetGameTick(10);
    ASSERT_EQ(Request("Shed", 7), 1);
    ASSERT_EQ(Request("Yard", 8), 1);
    CGame::SetGameTick(11);
    ASSERT_EQ(Request("Barn", 7), 1);
    ASSERT_EQ(Request("Keep", 5), 1);
    EXPECT_EQ(Request("Keep", 3), 1);
    EXPECT_EQ(List(), (orderstest::Listing{{"Yard", 8}, {"Shed", 7}, {"Barn", 7}, {"Keep", 5}}));

    // Raised to 8 it goes before every order up to 7 and after the older order of 8; it keeps its id and tick.
    const int32_t id = OrderOf("Keep")->id;
    CGame::SetGameTick(50);
    EXPECT_EQ(Request("Keep", 8), 1);
    EXPECT_EQ(List(), (orderstest::Listing{{"Yard", 8}, {"Keep", 8}, {"Shed", 7}, {"Barn", 7}}));
    EXPECT_EQ(OrderOf("Keep")->id, id);
    EXPECT_EQ(OrderOf("Keep")->creationTick, 11u);
    EXPECT_EQ(m_ai->m_nNextOrderId, 4);

    // A new order of the same priority and tick as listed ones stands first among them.
    EXPECT_EQ(Request("Loop1", 0), 0); // refused: its prerequisite loops back to it
    CGame::SetGameTick(11);
    m_side->SetMaxCountLimitForObject(Type("Forbidden"), -1);
    EXPECT_EQ(Request("Forbidden", 7), 1);
    EXPECT_EQ(List(), (orderstest::Listing{{"Yard", 8}, {"Keep", 8}, {"Shed", 7}, {"Forbidden", 7}, {"Barn", 7}}));
}

TEST_F(OrderRequests, BuildingOrdersCarryTheirHintOrFixedSite)
{
    ASSERT_EQ(m_ai->AddBuildingOrder(Type("Shed"), 2, 30, 31, 0, 6, 64), 1);
    const CAIOrder* hinted = OrderOf("Shed");
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(hinted->kind, CAIOrder::KindBuilding);
    EXPECT_EQ(std::vector<int32_t>({hinted->siteX, hinted->siteY, hinted->siteLevel, hinted->siteDirection}),
              std::vector<int32_t>({-1, -1, -1, -1}));
    EXPECT_EQ(
        std::vector<int32_t>({hinted->hintX, hinted->hintY, hinted->hintLevel, hinted->hintRadius,
                              hinted->requiredDirection, hinted->clearSite, hinted->dropWhenBlocked, hinted->producer}),
        std::vector<int32_t>({30, 31, 0, 6, 64, 1, 0, -1}));

    // A fixed site is refused without its feature; with it, a second order of the same type is filed too.
    m_ai->m_dwFeatures &= ~aiorders::FixedSiteFeature;
    EXPECT_EQ(m_ai->AddBuildingOrderAt(Type("Shed"), 12, 13, 0, 128, 3), 0);
    m_ai->m_dwFeatures |= aiorders::FixedSiteFeature;
    ASSERT_EQ(m_ai->AddBuildingOrderAt(Type("Shed"), 12, 13, 0, 128, 3), 1);
    ASSERT_EQ(m_ai->m_aOrders.GetSize(), 2);
    const CAIOrder& fixed = m_ai->m_aOrders[0];
    EXPECT_EQ(std::vector<int32_t>({fixed.siteX, fixed.siteY, fixed.siteLevel, fixed.siteDirection, fixed.hintX,
                                    fixed.hintRadius, fixed.requiredDirection, fixed.clearSite, fixed.dropWhenBlocked}),
              std::vector<int32_t>({12, 13, 0, 128, -1, -1, -1, 1, 1}));
}

TEST_F(OrderRequests, AMissingPrerequisiteIsRequestedFirstOneStepHigher)
{
    // The Hall needs the Keep: both are filed, the Keep above.
    EXPECT_EQ(Request("Hall", 5), 1);
    EXPECT_EQ(List(), (orderstest::Listing{{"Keep", 6}, {"Hall", 5}}));

    // A type whose count limit is reached is refused; a prerequisite requested on the way stays.
    m_ai->m_aOrders.SetSize(0, -1, 1);
    m_side->SetMaxCountLimitForObject(Type("Hall"), 0);
    EXPECT_EQ(Request("Hall", 5), 0);
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());
    m_side->SetMaxCountLimitForObject(Type("Hall"), -1);
    m_side->SetMaxCountLimitForObject(Type("Keep"), 0);
    EXPECT_EQ(Request("Hall", 5), 0);
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());

    // Two buildings that need each other end the chain instead of looping.
    EXPECT_EQ(Request("Loop1", 1), 0);
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());

    // Type -1 (a unit without producer, a name without record) is refused and raises no road order, which has none.
    CAIOrder road;
    road.kind = CAIOrder::KindRoad;
    road.priority = 1;
    m_ai->FileOrder(road);
    EXPECT_EQ(m_ai->OrderBuilding(-1, 9), 0);
    EXPECT_EQ(m_ai->AddUnitOrder(-1, 9), 0);
    ASSERT_EQ(m_ai->m_aOrders.GetSize(), 1);
    EXPECT_EQ(m_ai->m_aOrders[0].priority, 1);
}

TEST_F(OrderRequests, ASiteOfTheCategoryAnswersOneWithoutAnOrder)
{
    CBuilding* shed = new CBuilding();
    ASSERT_EQ(shed->InitFromType(Type("Shed")), 1);
    shed->SetPlayer(m_side);
    CBuilding* site = new CBuilding();
    ASSERT_EQ(site->InitFromType(Type("Shed")), 1);
    site->SetKind(CBuilding::KindSite);
    site->SetPlayer(m_side);
    site->SetLinkedBuilding(shed);
    m_side->AddBuildingOfKind7(site);
    m_made.push_back(site);
    m_made.push_back(shed);

    EXPECT_EQ(Request("Shed", 4), 1);
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());
    EXPECT_EQ(Request("Yard", 4), 1);
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 1);
}

TEST_F(OrderRequests, LostCategoriesAdmitOneRequestPerEntry)
{
    m_ai->m_dwFeatures =
        (m_ai->m_dwFeatures | CAIPlayer::FeatureRecordLostCategories) & ~CAIPlayer::FeatureNoLostCategories;
    m_ai->m_aLostCategories.Add(Type("Shed"));
    m_ai->m_aLostCategories.Add(Type("Shed"));
    for (int32_t request = 0; request < 3; ++request)
    {
        EXPECT_EQ(Request("Shed", 2), request < 2 ? 1 : 0) << request;
        // The order is carried out before the next request.
        m_ai->m_aOrders.SetSize(0, -1, 1);
    }
    EXPECT_TRUE(m_ai->m_aLostCategories.IsEmpty());
    EXPECT_EQ(Request("Yard", 2), 0);
}

TEST_F(OrderRequests, AUnitOrderAtZeroGetsFourWhileItsProducerHasRoomForAnother)
{
    Place("Keep", 20, 20);
    Place("Hall", 30, 20);
    m_side->SetMaxCountLimitForObject(Type("Pikeman"), 2);
    m_side->SetMaxCountLimitForObject(Type("Archer"), 2);
    m_ai->BuildUnitCatalogue();
    CAIProdCount counted;
    counted.type = static_cast<uint32_t>(Type("Archer"));
    m_ai->m_aProdCounts.InsertSorted(counted);

    struct Case
    {
        const char* unit;
        int32_t asked;
        int32_t filed;
    };
    // The Knight is unlimited; the Pikeman and the Archer may be two, and the Archer's request finds two unit
    // orders naming the Hall already. A request above 0 keeps its priority.
    const Case cases[] = {
        {"Pikeman", 0, 4},
        {"Knight", 0, 4},
        {"Archer", 0, 0},
        {"Peasant", 2, 2},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(m_ai->AddUnitOrder(Type(c.unit), c.asked), 1) << c.unit;
        const CAIOrder* order = OrderOf(c.unit);
        ASSERT_NE(order, nullptr) << c.unit;
        EXPECT_EQ(order->priority, c.filed) << c.unit;
        EXPECT_EQ(order->kind, CAIOrder::KindUnit) << c.unit;
        EXPECT_EQ(order->producer, UnitRecord(c.unit)->producer) << c.unit;
        EXPECT_EQ(std::vector<int32_t>({order->siteX, order->siteDirection, order->hintRadius, order->clearSite,
                                        order->requiredDirection}),
                  std::vector<int32_t>({-1, 0, 0, 0, -1}))
            << c.unit;
    }
    EXPECT_EQ(m_ai->m_aProdCounts[0].ordered, 1);
    // A second request only raises.
    EXPECT_EQ(m_ai->AddUnitOrder(Type("Archer"), 0), 1);
    EXPECT_EQ(m_ai->m_aProdCounts[0].ordered, 1);
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 4);
}

TEST_F(OrderRequests, AUnitWithoutProducerRoomOrdersItsProducerFirst)
{
    m_ai->BuildUnitCatalogue();
    // No Hall stands: the Hall is requested one higher, and before it the Keep it needs.
    EXPECT_EQ(m_ai->AddUnitOrder(Type("Pikeman"), 3), 1);
    EXPECT_EQ(List(), (orderstest::Listing{{"Keep", 5}, {"Hall", 4}, {"Pikeman", 3}}));

    // A unit at its count limit is refused.
    m_side->SetMaxCountLimitForObject(Type("Knight"), 0);
    EXPECT_EQ(m_ai->AddUnitOrder(Type("Knight"), 3), 0);
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 3);
}

TEST_F(OrderRequests, TheScriptsUnitRequestsNeedACataloguedTypeItsSideMayHave)
{
    Place("Keep", 20, 20);
    Place("Hall", 30, 20);
    m_ai->BuildUnitCatalogue();
    struct Case
    {
        const char* unit;
        bool filed;
    };
    // Templar is not catalogued; the Knight is, but its count limit leaves no room.
    const Case cases[] = {{"Pikeman", true}, {"Templar", false}, {"Knight", false}};
    m_ai->m_aUnitTypes[m_ai->FindUnitTypeRecord(Type("Knight"))].limitB = 0;
    for (const Case& c : cases)
    {
        m_ai->OrderUnit(Type(c.unit), 2);
        EXPECT_EQ(OrderOf(c.unit) != nullptr, c.filed) << c.unit;
        EXPECT_EQ(m_ai->IsUnitProduced(Type(c.unit)), c.filed ? 1 : 0) << c.unit;
    }
    // On the list alone, with no building making one, a type counts as produced.
    EXPECT_EQ(m_ai->IsUnitProduced(Type("Pikeman")), 1);
    EXPECT_EQ(m_ai->IsUnitProduced(-1), 0);
}
