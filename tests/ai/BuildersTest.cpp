// The builder tasks: construction sites in key order, the two builders that stay on a site and the three on a
// repair, the nearest free builder with its penalties for other work and another level, the moves of builders that
// are already on their way, and the co-builders that never help with towers and walls.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/Workers.h"
#include "tests/ai/WorkersFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace builderstest
{
namespace
{

using workerstest::Mason;
using workerstest::SOrder;

class Builders : public WorkersFixture
{
protected:
    static bool SentTo(const Mason* unit, int32_t number, const CGeneric* target)
    {
        return unit->orders.size() == 1 && unit->orders[0].number == number && unit->orders[0].target == target;
    }
    CBuilding* Damaged(int32_t x, int32_t y)
    {
        CBuilding* building = Place("Barn", x, y);
        building->SetHitPoints(static_cast<uint16_t>(building->GetMaxHitPoints() / 2));
        return building;
    }
};

TEST_F(Builders, TheSiteWithTheSmallerKeyGetsTheOnlyBuilderAndTheOtherWaits)
{
    // (40, 20) has the smaller key (lower y) although the builder stands beside the other site.
    CBuilding* near = Site(20, 40);
    CBuilding* first = Site(40, 20);
    Mason* builder = MakeBuilder(20, 44);

    m_ai->ThinkConstruction();
    EXPECT_TRUE(SentTo(builder, aiworkers::CommandBuildObject, first));
    (void)near;

    // Switched off, the task sends nobody.
    builder->orders.clear();
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskBuildersToSites;
    m_ai->ThinkConstruction();
    EXPECT_TRUE(builder->orders.empty());
}

TEST_F(Builders, TwoBuildersStayOnASiteAndTheThirdGoesWhereNobodyWorks)
{
    CBuilding* busy = Site(20, 20);
    CBuilding* empty = Site(44, 44);
    std::vector<Mason*> crew = {MakeBuilder(23, 20), MakeBuilder(24, 20), MakeBuilder(25, 20)};
    for (Mason* unit : crew)
        unit->WorkOn(busy);

    m_ai->ThinkConstruction();
    EXPECT_TRUE(crew[0]->orders.empty());
    EXPECT_TRUE(crew[1]->orders.empty());
    EXPECT_TRUE(SentTo(crew[2], aiworkers::CommandBuildObject, empty));
}

TEST_F(Builders, ABuilderOnItsWayToASiteCountsThereAndIsNotFree)
{
    CBuilding* sent = Site(20, 20);
    CBuilding* other = Site(44, 44);
    Mason* walking = MakeBuilder(40, 40);
    walking->Work(aiworkers::CommandMoveEx, 20, 20, 0, aiworkers::BuilderMoveTag);
    Mason* idle = MakeBuilder(22, 24);

    m_ai->ThinkConstruction();
    EXPECT_TRUE(walking->orders.empty());
    EXPECT_TRUE(SentTo(idle, aiworkers::CommandBuildObject, other));

    // The same move without the tag is other work: the walker is free, and nearer to the second site.
    idle->orders.clear();
    walking->Work(aiworkers::CommandMoveEx, 20, 20, 0, 0);
    m_ai->ThinkConstruction();
    EXPECT_TRUE(SentTo(idle, aiworkers::CommandBuildObject, sent));
    EXPECT_TRUE(SentTo(walking, aiworkers::CommandBuildObject, other));
}

TEST_F(Builders, ABuilderGoesToAFreeCellBesideAPassiveConstructionWithATaggedMove)
{
    Foundation(30, 20);
    SetOccupancy(30, 20, 0, aisite::OccupancyObject);
    Mason* builder = MakeBuilder(40, 40);
    m_ai->ThinkConstruction();
    ASSERT_EQ(builder->orders.size(), 1u);
    const SOrder& order = builder->orders[0];
    EXPECT_EQ(order.number, aiworkers::CommandMoveAndDefend);
    // The ring search's first free cell: the middle of the top row of ring 1.
    EXPECT_EQ(std::make_pair(order.x, order.y), std::make_pair(30, 19));
    EXPECT_EQ(order.tag, aiworkers::BuilderMoveTag);
}

TEST_F(Builders, ThreeBuildersStayOnARepairAndAFourthGoesToAnotherDamagedBuilding)
{
    CBuilding* damaged = Damaged(20, 20);
    CBuilding* second = Damaged(44, 44);
    Place("Barn", 30, 44); // not damaged
    std::vector<Mason*> crew = {MakeBuilder(23, 20), MakeBuilder(24, 20), MakeBuilder(25, 20), MakeBuilder(26, 20)};
    for (Mason* unit : crew)
        unit->WorkOn(damaged);
    Mason* idle = MakeBuilder(30, 40);

    m_ai->ThinkRepairs();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(crew[static_cast<size_t>(i)]->orders.empty()) << i;
    // The fourth is free again and comes before the idle builder in the list; the idle one is nearer.
    EXPECT_TRUE(SentTo(idle, aiworkers::CommandRepair, second));
    EXPECT_TRUE(crew[3]->orders.empty());

    // A builder holding another target it does not work on stays where it is; one without target is sent.
    for (Mason* unit : crew)
        unit->orders.clear();
    idle->orders.clear();
    idle->HoldTarget(damaged);
    m_ai->ThinkRepairs();
    EXPECT_TRUE(idle->orders.empty());
    EXPECT_TRUE(SentTo(crew[3], aiworkers::CommandRepair, second));
}

TEST_F(Builders, BuildersInALockedPlatoonAreLeftAlone)
{
    CBuilding* site = Site(20, 20);
    Mason* locked = MakeBuilder(22, 24);
    Mason* open = MakeBuilder(40, 40);
    JoinPlatoon(locked, true);
    m_ai->ThinkConstruction();
    EXPECT_TRUE(locked->orders.empty());
    EXPECT_TRUE(SentTo(open, aiworkers::CommandBuildObject, site));
}

// Two free builders east of a site: distance in cells, level, and whether it is busy repairing. The one with the
// smaller distance (+10 cells for the busy one, +25 on another level) wins; the first in the list on a tie.
struct SNearest
{
    const char* what;
    int32_t cells[2];
    int32_t level[2];
    bool busy[2];
    int32_t winner;
};

class NearestBuilder : public Builders, public ::testing::WithParamInterface<SNearest>
{
};

TEST_P(NearestBuilder, TakesTheSmallestDistanceWithItsPenalties)
{
    const SNearest& c = GetParam();
    CBuilding* site = Site(10, 30);
    CBuilding* repaired = Damaged(10, 50);
    std::vector<Mason*> units;
    for (int32_t i = 0; i < 2; ++i)
    {
        Mason* unit = MakeBuilder(10 + c.cells[i], 30);
        if (c.busy[i])
            unit->WorkOn(repaired);
        unit->SetLevel(c.level[i]);
        units.push_back(unit);
    }

    m_ai->ThinkConstruction();
    for (size_t i = 0; i < 2; ++i)
    {
        units[i]->SetLevel(0);
        if (i == static_cast<size_t>(c.winner))
        {
            EXPECT_TRUE(SentTo(units[i], aiworkers::CommandBuildObject, site)) << c.what;
        }
        else
        {
            EXPECT_TRUE(units[i]->orders.empty()) << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestBuilder,
    ::testing::Values(SNearest{"busy 11 cells nearer", {15, 4}, {0, 0}, {false, true}, 1},
                      SNearest{"busy 10 cells nearer: tie, first wins", {15, 5}, {0, 0}, {false, true}, 0},
                      SNearest{"busy first on a tie", {5, 15}, {0, 0}, {true, false}, 0},
                      SNearest{"idle 9 cells further", {14, 5}, {0, 0}, {false, true}, 0},
                      SNearest{"other level counts 25 more", {20, 5}, {0, 1}, {false, false}, 0},
                      SNearest{"other level still nearer", {31, 5}, {0, 1}, {false, false}, 1}));

TEST_F(Builders, CoBuildersHelpWithSitesButNeverWithTowersOrWalls)
{
    CBuilding* tower = Site(20, 20, "Tower");
    CBuilding* wall = Site(24, 20, "Barn");
    Site(28, 20, nullptr);
    CBuilding* hall = Site(44, 44, "Keep");
    workerstest::Fighter* helper = MakeFighter(20, 24, "Trowel");
    workerstest::Fighter* working = MakeFighter(21, 24, "Trowel");
    working->Work(7, 10, 10);
    workerstest::Fighter* plain = MakeFighter(22, 24);
    workerstest::Fighter* guard = MakeFighter(23, 24, "Lantern");

    m_ai->ThinkCoBuilders();
    ASSERT_EQ(helper->orders.size(), 1u);
    EXPECT_EQ(helper->orders[0].number, aiworkers::CommandBuildObject);
    EXPECT_EQ(helper->orders[0].target, hall);
    EXPECT_TRUE(working->orders.empty());
    EXPECT_TRUE(plain->orders.empty());
    EXPECT_TRUE(guard->orders.empty());
    (void)tower;
    (void)wall;
}

} // namespace
} // namespace builderstest
