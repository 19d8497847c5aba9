// Road orders: one road order whose priority only climbs, the widening search with double and single roads, the road
// laid cell by cell as money allows, its length and where it is cut, and the road segment it leaves.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "app/state/CGame.h"
#include "objects/buildings/RoadBlocks.h"
#include "tests/ai/SiteSearchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace roadorderstest
{
namespace
{

// The race lays road cells for 5 each.
constexpr int32_t RoadCellCost = 5;

class RoadOrders : public SiteSearchFixture
{
protected:
    std::string ExtraTypes() const override
    {
        return "category race 1 type 10\n"
               "record \"Folk\" size 46 @3 null @5 null @7 null @9 null @11 null @13 5 @14 null @16 null @18 null "
               "@30 null @32 null @34 null @36 null @38 null @44 null\n";
    }
    void SetUp() override
    {
        SiteSearchFixture::SetUp();
        m_ai->m_dwFeatures |= CAIPlayer::FeatureRoads;
        m_side->m_money = 1000.0f;
    }

    const CAIOrder* RoadOrder() const
    {
        for (const CAIOrder& order : m_ai->m_aOrders)
        {
            if (order.kind == CAIOrder::KindRoad)
                return &order;
        }
        return nullptr;
    }
    // A road order whose start is chosen: the cell, heading east, with a road cell behind it.
    CAIOrder StartedRoad(int32_t x, int32_t y, int32_t doubleRoad)
    {
        SetType(x - 1, y, aisite::RoadCellType);
        CAIOrder order;
        order.kind = CAIOrder::KindRoad;
        order.siteX = x;
        order.siteY = y;
        order.siteLevel = 0;
        order.siteDirection = 1;
        order.doubleRoad = doubleRoad;
        return order;
    }
    static bool IsRoad(int32_t x, int32_t y)
    {
        return CellLayers().surface[CellIndex(x, y)] == roadblocks::RoadSurface;
    }
};

TEST_F(RoadOrders, ThereIsOneRoadOrderWhosePriorityOnlyClimbs)
{
    m_ai->m_dwFeatures &= ~CAIPlayer::FeatureRoads;
    EXPECT_EQ(m_ai->AddRoadOrder(5), 0);
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 0);

    m_ai->m_dwFeatures |= CAIPlayer::FeatureRoads | CAIPlayer::FeatureDoubleRoads;
    CGame::SetGameTick(10);
    ASSERT_EQ(m_ai->OrderBuilding(Type("Yard"), 4), 1);
    ASSERT_EQ(m_ai->AddRoadOrder(3), 1);
    const CAIOrder* road = RoadOrder();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->type, -1);
    EXPECT_EQ(road->siteX, -1);
    EXPECT_EQ(road->siteDirection, -1);
    EXPECT_NE(road->doubleRoad, 0);
    EXPECT_EQ(m_ai->m_aOrders[1].kind, CAIOrder::KindRoad);
    const int32_t id = road->id;

    CGame::SetGameTick(20);
    EXPECT_EQ(m_ai->AddRoadOrder(2), 1);
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 2);
    EXPECT_EQ(RoadOrder()->priority, 3);
    EXPECT_EQ(m_ai->m_aOrders[1].kind, CAIOrder::KindRoad);
    EXPECT_EQ(m_ai->AddRoadOrder(6), 1);
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), 2);
    EXPECT_EQ(m_ai->m_aOrders[0].kind, CAIOrder::KindRoad);
    EXPECT_EQ(RoadOrder()->priority, 6);
    EXPECT_EQ(RoadOrder()->id, id);
    EXPECT_EQ(RoadOrder()->creationTick, 10u);
}

TEST_F(RoadOrders, AFailedSearchTriesDoubleThenSingleRoadsInWideningBands)
{
    // No road near the base: no start is ever found. The range is used up at radius 15.
    m_ai->SetMaxBuildBaseRange(15);
    struct SStep
    {
        int32_t doubleRoad;
        int32_t done;
        int32_t radius;
        int32_t result;
    };
    const struct
    {
        const char* what;
        uint32_t features;
        std::vector<SStep> steps;
    } cases[] = {
        {"double roads", CAIPlayer::FeatureDoubleRoads, {{0, 0, 10, 0}, {1, 11, 15, 0}, {0, 11, 15, 0}, {1, 0, 10, 1}}},
        {"single roads", 0, {{0, 11, 15, 0}, {0, 0, 10, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_dwFeatures = (m_ai->m_dwFeatures & ~CAIPlayer::FeatureDoubleRoads) | c.features;
        m_ai->m_nSearchesExhausted = 0;
        m_ai->m_aOrders.SetSize(0, -1, 1);
        ASSERT_EQ(m_ai->AddRoadOrder(1), 1);
        CAIOrder order = *RoadOrder();
        for (const SStep& step : c.steps)
        {
            int32_t stop = 1;
            EXPECT_EQ(m_ai->ExecuteRoadOrder(order, stop), step.result);
            EXPECT_EQ(stop, 0);
            EXPECT_EQ(order.doubleRoad, step.doubleRoad);
            EXPECT_EQ(m_ai->m_nSearchRadiusDone, step.done);
            EXPECT_EQ(m_ai->m_nSearchRadius, step.radius);
            EXPECT_EQ(order.siteX, -1);
        }
        EXPECT_EQ(m_ai->m_nSearchesExhausted, 1);
    }
}

TEST_F(RoadOrders, ARoadRunsItsFullLengthUnlessCutShort)
{
    const int32_t plot = m_ai->m_nMaxBuildingWidth;
    ASSERT_GT(plot, 0);
    const struct
    {
        const char* what;
        int32_t doubleRoad;
        int32_t cutAt; // -1: not cut
        int32_t laid;
    } cases[] = {
        {"single", 0, -1, 3 * plot + 1},         {"double", 1, -1, 3 * plot + 2}, {"cut after four cells", 0, 4, 4},
        {"cut beside the fourth step", 1, 3, 3}, {"cut at its start", 0, 0, 0},
    };
    constexpr int32_t StartX = 20;
    constexpr int32_t StartY = 40;
    bool first = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!first)
        {
            TearDown();
            SetUp();
        }
        first = false;
        const int32_t segmentsBefore = m_ai->m_aFootprintClasses[0].roadSegments.GetSize();
        if (c.cutAt >= 0)
            SetType(StartX + c.cutAt, StartY + (c.doubleRoad != 0 ? 1 : 0), 8);
        m_ai->m_nSearchRadiusDone = 30;
        const float money = m_side->m_money;
        CAIOrder order = StartedRoad(StartX, StartY, c.doubleRoad);
        int32_t stop = 1;
        EXPECT_EQ(m_ai->ExecuteRoadOrder(order, stop), 1);
        EXPECT_EQ(stop, 0);
        EXPECT_EQ(order.roadCellsLaid, c.laid);
        const int32_t cells = c.laid * (c.doubleRoad != 0 ? 2 : 1);
        EXPECT_EQ(money - m_side->m_money, static_cast<float>(cells * RoadCellCost));
        for (int32_t i = 0; i < c.laid; ++i)
        {
            EXPECT_TRUE(IsRoad(StartX + i, StartY)) << i;
            // A road cell is laid as a 2 x 2 block from the cell: the second cell's block reaches a row further.
            EXPECT_EQ(IsRoad(StartX + i, StartY + 2), c.doubleRoad != 0) << i;
        }
        EXPECT_FALSE(IsRoad(StartX + c.laid + 1, StartY));
        // Every footprint class has the road as a segment, and the next search starts no farther than the road.
        for (const CAIFootprintClass& footprint : m_ai->m_aFootprintClasses)
        {
            ASSERT_EQ(footprint.roadSegments.GetSize(), segmentsBefore + (c.laid > 0 ? 1 : 0));
            if (c.laid > 0)
            {
                EXPECT_EQ(footprint.roadSegments[segmentsBefore], CShort3(StartX, StartY, c.laid));
            }
        }
        // The base is at (30, 30): the start is 10 away, the end 10 or more.
        EXPECT_EQ(m_ai->m_nSearchRadiusDone, c.laid > 0 ? 10 : 30);
    }
}

TEST_F(RoadOrders, ARoadWaitsForMoneyAndGoesOnFromTheNextCell)
{
    CAIOrder order = StartedRoad(20, 40, 0);
    m_side->m_money = 3 * RoadCellCost + 2;
    int32_t stop = 0;
    EXPECT_EQ(m_ai->ExecuteRoadOrder(order, stop), 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(order.roadCellsLaid, 3);
    EXPECT_EQ(m_ai->m_aFootprintClasses[0].roadSegments.GetSize(), 0);

    // A double road waits for the money of both cells of a step.
    CAIOrder wide = StartedRoad(20, 50, 1);
    EXPECT_EQ(m_ai->ExecuteRoadOrder(wide, stop), 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(wide.roadCellsLaid, 0);

    m_side->m_money = 1000.0f;
    EXPECT_EQ(m_ai->ExecuteRoadOrder(order, stop), 1);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(order.roadCellsLaid, 3 * m_ai->m_nMaxBuildingWidth + 1);
    EXPECT_EQ(m_ai->m_aFootprintClasses[0].roadSegments[0], CShort3(20, 40, order.roadCellsLaid));
}

// A race that lays no roads (no race record, or a negative cost) never has the money for a road cell: its road order
// goes at once instead of holding every lower order back for ever.
TEST_F(RoadOrders, ARoadOrderOfASideThatLaysNoRoadsGoesAtOnce)
{
    CAIOrder order = StartedRoad(20, 40, 0);
    m_side->GetGamePlayer()->m_race = 7;
    EXPECT_EQ(m_side->CanAffordRoad(1), 0);
    int32_t stop = 1;
    EXPECT_EQ(m_ai->ExecuteRoadOrder(order, stop), 1);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(order.roadCellsLaid, 0);
    EXPECT_FALSE(IsRoad(20, 40));
}

TEST_F(RoadOrders, TheSearchStartsTheRoadBesideARoadNearTheBase)
{
    // A road ending at the base, running west to east.
    for (int32_t x = 24; x <= 30; ++x)
        SetType(x, 30, aisite::RoadCellType);
    m_ai->m_nSearchRadiusDone = 0;
    ASSERT_EQ(m_ai->AddRoadOrder(1), 1);
    CAIOrder order = *RoadOrder();
    int32_t stop = 0;
    EXPECT_EQ(m_ai->ExecuteRoadOrder(order, stop), 1);
    EXPECT_NE(order.siteX, -1);
    EXPECT_EQ(order.siteLevel, 0);
    EXPECT_GT(order.roadCellsLaid, 0);
    const CShort3 segment = m_ai->m_aFootprintClasses[0].roadSegments[0];
    EXPECT_EQ(segment, CShort3(order.siteX, order.siteY, order.roadCellsLaid));
    // The start lies beside the old road, within the five rings after the first start found.
    int32_t mask = 0;
    EXPECT_EQ(CanLayRoadCell(order.siteX, order.siteY, mask), 0);
    EXPECT_LE(std::max(std::abs(order.siteX - 30), std::abs(order.siteY - 30)), 6);
}

} // namespace
} // namespace roadorderstest
