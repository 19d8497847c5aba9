// The harvester tasks: harvest points from the searches next to the harvester and in rings, delivery buildings
// asked for at every run until one stands, locked platoons left alone, and guards spread over the harvest points by
// the reach of their look-round items.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Workers.h"
#include "tests/ai/WorkersFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace harvesterstest
{
namespace
{

using workerstest::Fighter;
using workerstest::Harvester;
using workerstest::SOrder;

class Harvesters : public WorkersFixture
{
protected:
    static void Resource(int32_t x, int32_t y, uint8_t amount) { CellLayers().resource[CellIndex(x, y)] = amount; }
    Harvester* WithPoint(int32_t x, int32_t y)
    {
        Harvester* unit = MakeHarvester(x, y + 2);
        EXPECT_EQ(unit->SetHarvestPoint(x, y, 0), 1);
        return unit;
    }
    // Where each unit was sent with command 8 ({-1, -1} for none).
    static std::vector<std::pair<int32_t, int32_t>> MovedTo(const std::vector<Fighter*>& units)
    {
        std::vector<std::pair<int32_t, int32_t>> cells;
        for (const Fighter* unit : units)
        {
            if (unit->orders.empty())
                cells.emplace_back(-1, -1);
            else
            {
                EXPECT_EQ(unit->orders.size(), 1u);
                EXPECT_EQ(unit->orders[0].number, aiworkers::CommandMoveEx);
                cells.emplace_back(unit->orders[0].x, unit->orders[0].y);
            }
        }
        return cells;
    }
};

TEST_F(Harvesters, HarvestPointsComeFromTheNeighbourSearchThenTheRings)
{
    Harvester* beside = MakeHarvester(20, 20);
    Resource(21, 20, 9);
    Harvester* far = MakeHarvester(40, 40);
    Harvester* placed = WithPoint(30, 10);

    m_ai->ThinkHarvesters();
    ASSERT_EQ(beside->orders.size(), 1u);
    EXPECT_EQ(beside->orders[0].number, aiworkers::CommandSetHarvestPoint);
    EXPECT_EQ(std::make_pair(beside->orders[0].x, beside->orders[0].y), std::make_pair(21, 20));
    // No neighbour of the second holds anything: the rings find the one resource cell.
    ASSERT_EQ(far->orders.size(), 1u);
    EXPECT_EQ(far->orders[0].number, aiworkers::CommandSetHarvestPoint);
    EXPECT_EQ(std::make_pair(far->orders[0].x, far->orders[0].y), std::make_pair(21, 20));
    EXPECT_TRUE(placed->orders.empty());

    // With nothing to harvest, no point is ordered.
    Resource(21, 20, 0);
    beside->orders.clear();
    m_ai->ThinkHarvesters();
    EXPECT_TRUE(beside->orders.empty());
}

TEST_F(Harvesters, WithoutADeliveryBuildingTheHarvesterAsksAgainAtEveryRun)
{
    Harvester* unit = WithPoint(20, 20);
    Harvester* held = WithPoint(24, 20);
    JoinPlatoon(held, true);
    for (int32_t run = 0; run < 2; ++run)
    {
        m_ai->ThinkHarvesters();
        EXPECT_TRUE(unit->orders.empty()) << run;
    }
    CBuilding* refinery = Place("Refinery", 30, 30);
    m_ai->ThinkHarvesters();
    ASSERT_EQ(unit->orders.size(), 1u);
    EXPECT_EQ(unit->orders[0].number, aiworkers::CommandSetHarvestDestination);
    EXPECT_EQ(unit->orders[0].target, refinery);
    // The harvester of a locked platoon gets nothing.
    EXPECT_TRUE(held->orders.empty());

    // Switched off, nothing is asked.
    unit->orders.clear();
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskHarvesting;
    m_ai->ThinkHarvesters();
    EXPECT_TRUE(unit->orders.empty());
}

// Harvest points in list order at (20, 20), (28, 20) (8 cells away) and (20, 29) (9 cells away); three guards
// carry the same item.
struct SCover
{
    const char* item;
    std::vector<std::pair<int32_t, int32_t>> sent;
};

class GuardCover : public Harvesters, public ::testing::WithParamInterface<SCover>
{
};

TEST_P(GuardCover, EachGuardTakesTheFirstPointLeftAndThePointsItsItemReaches)
{
    WithPoint(20, 20);
    WithPoint(28, 20);
    WithPoint(20, 29);
    const std::vector<Fighter*> guards = {MakeFighter(40, 40, GetParam().item), MakeFighter(42, 40, GetParam().item),
                                          MakeFighter(44, 40, GetParam().item)};
    m_ai->ThinkHarvesterGuards(nullptr);
    EXPECT_EQ(MovedTo(guards), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Items, GuardCover,
                         ::testing::Values(SCover{"Lantern", {{20, 20}, {20, 29}, {-1, -1}}},
                                           SCover{"Candle", {{20, 20}, {28, 20}, {20, 29}}}));

TEST_F(Harvesters, ANewGuardGoesToThePointOfTheLastHarvesterInTheList)
{
    WithPoint(20, 20);
    WithPoint(30, 20);
    WithPoint(40, 20);
    Fighter* other = MakeFighter(40, 40, "Lantern");
    Fighter* fresh = MakeFighter(42, 40, "Lantern");
    m_ai->ThinkHarvesterGuards(fresh);
    EXPECT_EQ(MovedTo({fresh, other}), (std::vector<std::pair<int32_t, int32_t>>{{40, 20}, {-1, -1}}));
}

TEST_F(Harvesters, GuardsCountLockedHarvestersButNotBusyOrLockedGuards)
{
    Harvester* locked = WithPoint(20, 20);
    JoinPlatoon(locked, true);
    Fighter* busy = MakeFighter(40, 40, "Lantern");
    busy->Work(7, 10, 10);
    Fighter* held = MakeFighter(42, 40, "Lantern");
    JoinPlatoon(held, true);
    Fighter* plain = MakeFighter(44, 40);
    Fighter* guard = MakeFighter(46, 40, "Candle");
    m_ai->ThinkHarvesterGuards(nullptr);
    EXPECT_EQ(MovedTo({busy, held, plain, guard}),
              (std::vector<std::pair<int32_t, int32_t>>{{-1, -1}, {-1, -1}, {-1, -1}, {20, 20}}));

    guard->orders.clear();
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskHarvesterGuards;
    m_ai->ThinkHarvesterGuards(nullptr);
    EXPECT_TRUE(guard->orders.empty());
}

} // namespace
} // namespace harvesterstest
