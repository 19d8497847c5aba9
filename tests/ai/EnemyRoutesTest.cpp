// Where a computer player finds the other players and the ground routes its builders would take to them: the cost
// table of the builder type, water only when crossing, the reached rule and the cache of one route per enemy and
// crossing mode.
#include "ai/tasks/EnemyRoutes.h"

#include "ai/CAIPlayer.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/ai/SiteSearchFixture.h"
#include "world/CLevelInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace enemyroutestest
{
namespace
{

constexpr uint32_t kWater = 8;

// The side's builder moves at cost 10 on class 0, 20 on class 2 and 30 on class 3; another builder type costs a
// class-2 value that needs more than 16 bits.
class EnemyRoutes : public SiteSearchFixture
{
protected:
    std::string ExtraTypes() const override
    {
        return "category race 1 type 1\n"
               "record \"Digger\" size 142 @0 0x11300111 @1 \"M1\" @13 30 @23 50 @94 \"Keep\" @99 10 0 20 30 "
               "@109 \"Anim\"\n"
               "category race 1 type 1\n"
               "record \"Wide\" size 142 @0 0x11300111 @1 \"M1\" @99 10 0 65541 30\n";
    }
    void SetUp() override
    {
        SiteSearchFixture::SetUp();
        CAIUnitType digger;
        digger.type = static_cast<uint32_t>(Type("Digger"));
        digger.unitClass = CAIUnitType::ClassBuilder;
        m_ai->m_aUnitTypes.InsertSorted(digger);
    }
    // A column of water from top to bottom at x.
    void WaterColumn(int32_t x)
    {
        for (int32_t y = 0; y < 64; ++y)
            SetType(x, y, kWater);
        m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    }
    static CShort3 Cell(int32_t x, int32_t y, int32_t level = 0)
    {
        return CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    }
};

TEST_F(EnemyRoutes, TheCostTableTakesThreeClassesOfTheBuilderAndWaterOnlyWhenCrossing)
{
    const CParRecord* digger = CParamDatabase::Instance().GetRecord(Type("Digger"));
    const CParRecord* wide = CParamDatabase::Instance().GetRecord(Type("Wide"));
    const struct
    {
        const CParRecord* type;
        int32_t crossing;
        uint16_t expected[airoute::CostTableSize];
    } cases[] = {
        {digger, 0, {10, 20, 10, 20, 10, 10, 30, 20, 0, 0, 0, 0, 0, 0, 0, 0}},
        {digger, 1, {10, 20, 10, 20, 10, 10, 30, 20, 60, 60, 60, 0, 0, 0, 0, 0}},
        // 65541 read as 16 bits is 5.
        {wide, 1, {10, 5, 10, 5, 10, 10, 30, 5, 15, 15, 15, 0, 0, 0, 0, 0}},
        {nullptr, 1, {}},
    };
    for (const auto& c : cases)
    {
        uint16_t costs[airoute::CostTableSize];
        airoute::BuildCostTable(c.type, c.crossing, costs);
        for (int32_t type = 0; type < airoute::CostTableSize; ++type)
            EXPECT_EQ(costs[type], c.expected[type]) << "type " << type << " crossing " << c.crossing;
    }
}

TEST_F(EnemyRoutes, WaterIsCrossedOnlyWithTheCrossingFlag)
{
    WaterColumn(32);
    CAIRoute route;
    EXPECT_EQ(m_ai->ComputeRoute(Cell(20, 30), Cell(44, 30), 0, 0, route), 0);
    for (const CShort3& cell : route.path)
        EXPECT_LT(cell.x, 32);
    EXPECT_EQ(route.crossing, 0);

    EXPECT_EQ(m_ai->ComputeRoute(Cell(20, 30), Cell(44, 30), 1, 0, route), 1);
    EXPECT_EQ(route.crossing, 1);
    ASSERT_GT(route.path.GetSize(), 0);
    const CShort3& end = route.path[route.path.GetSize() - 1];
    EXPECT_EQ(end.x, 44);
    EXPECT_EQ(end.y, 30);
}

TEST_F(EnemyRoutes, AnEndWithinSevenCellsOfTheTargetOnItsLevelHasReachedIt)
{
    // Water from x = 33 on: the search stops on the shore, at (32, 29).
    for (int32_t x = 33; x < 64; ++x)
    {
        for (int32_t y = 0; y < 64; ++y)
            SetType(x, y, kWater);
    }
    m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    const struct
    {
        CShort3 target;
        int32_t reached;
    } cases[] = {{Cell(39, 30), 1}, {Cell(40, 30), 0}, {Cell(32, 29, 1), 0}};
    for (const auto& c : cases)
    {
        CAIRoute route;
        route.enemy = 5;
        EXPECT_EQ(m_ai->ComputeRoute(Cell(10, 30), c.target, 0, 0, route), c.reached) << c.target.x;
        EXPECT_EQ(route.reached, c.reached);
        ASSERT_GT(route.path.GetSize(), 0);
        const CShort3& end = route.path[route.path.GetSize() - 1];
        EXPECT_EQ(end.x, 32);
        EXPECT_EQ(end.y, 29);
        EXPECT_EQ(end.z, 0);
        EXPECT_EQ(route.target.z, c.target.z);
        // The record's enemy is the caller's to set.
        EXPECT_EQ(route.enemy, 5);
    }
}

TEST_F(EnemyRoutes, SnappedEndsMoveOntoFreeGroundAndKeepTheirLevels)
{
    WaterColumn(32);
    CAIRoute route;
    // The target stands in the water: it moves to the nearest free ground, the start stays where it is free.
    EXPECT_EQ(m_ai->ComputeRoute(Cell(20, 30), Cell(32, 30), 0, 1, route), 1);
    EXPECT_EQ(route.start.x, 20);
    EXPECT_EQ(route.start.y, 30);
    EXPECT_NE(route.target.x, 32);
    EXPECT_LE(std::abs(route.target.x - 32), 1);
    EXPECT_EQ(route.target.z, 0);
    // Without snapping the ends are stored as given.
    m_ai->ComputeRoute(Cell(20, 30), Cell(32, 30), 0, 0, route);
    EXPECT_EQ(route.target.x, 32);
}

TEST_F(EnemyRoutes, WithoutACataloguedBuilderTheSidesFirstBuilderTypeSetsTheCosts)
{
    m_ai->m_aUnitTypes.SetSize(0);
    // The Mason comes first in the side's list; it has no movement costs, so nothing is passable.
    CAIRoute route;
    EXPECT_EQ(m_ai->ComputeRoute(Cell(20, 30), Cell(40, 30), 0, 0, route), 0);
    EXPECT_EQ(route.path.GetSize(), 0);

    // A side without any unit type searches nothing and keeps the old path.
    route.path.Add(Cell(1, 2));
    route.reached = 1;
    CGamePlayer* gamePlayer = m_side->GetGamePlayer();
    gamePlayer->GetResearchStore().Init(gamePlayer, 9);
    EXPECT_EQ(m_ai->ComputeRoute(Cell(20, 30), Cell(40, 31), 1, 1, route), 0);
    EXPECT_EQ(route.path.GetSize(), 1);
    EXPECT_EQ(route.reached, 0);
    EXPECT_EQ(route.crossing, 1);
    EXPECT_EQ(route.target.x, 40);
    EXPECT_EQ(route.target.y, 31);
}

TEST_F(EnemyRoutes, APlayerIsFoundAtItsStartPointElseAtItsFirstBuildingElseInTheMiddle)
{
    CBuilding* keep = Place("Keep", 40, 44);
    const int32_t own = m_side->GetNumber();
    int32_t x = -1;
    int32_t y = -1;
    m_world->m_LevelInfo.SetPlayerStart(own, 5, 7);
    m_ai->GetPlayerPosition(own, x, y);
    EXPECT_EQ(x, m_world->m_rect.left + 5);
    EXPECT_EQ(y, m_world->m_rect.top + 7);

    m_world->m_LevelInfo.SetPlayerStart(own, -1, -1);
    m_ai->GetPlayerPosition(own, x, y);
    EXPECT_EQ(x, keep->GetPosition().GetCellX());
    EXPECT_EQ(y, keep->GetPosition().GetCellY());

    // No side, or a number that names no player: the middle of the usable map (1, 1, 61, 61).
    for (int32_t number : {7, 16, -1, 99})
    {
        m_ai->GetPlayerPosition(number, x, y);
        EXPECT_EQ(x, 31) << number;
        EXPECT_EQ(y, 31) << number;
    }
}

TEST_F(EnemyRoutes, TheCacheHoldsOneRouteForEachEnemyAndCrossingMode)
{
    m_ai->m_nStartX = 5;
    m_ai->m_nStartY = 5;
    // Player 7 is nowhere: its route leads to the middle of the map.
    CAIRoute* route = m_ai->GetEnemyRoute(7, 0, 1);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(m_ai->m_aRoutes.GetSize(), 1);
    EXPECT_EQ(route->enemy, 7);
    EXPECT_EQ(route->reached, 1);
    EXPECT_EQ(route->start.x, 5);
    EXPECT_EQ(route->target.x, 31);

    // Cached: handed back as it is, unless a recompute is asked for.
    route->reached = 0;
    EXPECT_EQ(m_ai->GetEnemyRoute(7, 0, 0)->reached, 0);
    EXPECT_EQ(m_ai->GetEnemyRoute(7, 0, 1)->reached, 1);
    EXPECT_EQ(m_ai->m_aRoutes.GetSize(), 1);

    // The other crossing mode is a route of its own; a recompute keeps the others in order.
    m_ai->GetEnemyRoute(7, 1, 0);
    m_ai->GetEnemyRoute(8, 0, 0);
    ASSERT_EQ(m_ai->m_aRoutes.GetSize(), 3);
    m_ai->GetEnemyRoute(7, 1, 1);
    ASSERT_EQ(m_ai->m_aRoutes.GetSize(), 3);
    const int32_t order[][2] = {{7, 0}, {8, 0}, {7, 1}};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_ai->m_aRoutes[i].enemy, order[i][0]) << i;
        EXPECT_EQ(m_ai->m_aRoutes[i].crossing, order[i][1]) << i;
        EXPECT_EQ(m_ai->FindEnemyRoute(order[i][0], order[i][1]), i);
    }
    EXPECT_EQ(m_ai->FindEnemyRoute(8, 1), -1);
}

TEST_F(EnemyRoutes, RoutesAreComputedForTheEnemiesTheFeaturesLetThrough)
{
    AddPlayer(0, CGamePlayer::ControlHuman, 0);
    AddPlayer(2, CGamePlayer::ControlComputer, 0);
    AddPlayer(3, CGamePlayer::ControlHuman, 0)->GetAI()->m_dwState &= ~CAIPlayer::StateInGame;
    AddPlayer(13, CGamePlayer::ControlComputer, 0);
    const struct
    {
        uint32_t features;
        std::vector<int32_t> enemies;
    } cases[] = {
        {0, {0, 2}},
        {CAIPlayer::FeatureSpareComputers, {0}},
        {CAIPlayer::FeatureOnlyComputerEnemies, {2}},
        {CAIPlayer::FeatureOnlyComputerEnemies | CAIPlayer::FeatureSpareComputers, {2}},
    };
    for (const auto& c : cases)
    {
        m_ai->m_aRoutes.SetSize(0);
        m_ai->m_dwFeatures =
            (m_ai->m_dwFeatures & ~(CAIPlayer::FeatureSpareComputers | CAIPlayer::FeatureOnlyComputerEnemies)) |
            c.features;
        m_ai->ComputeEnemyRoutes();
        std::vector<int32_t> enemies;
        for (const CAIRoute& route : m_ai->m_aRoutes)
        {
            enemies.push_back(route.enemy);
            EXPECT_EQ(route.crossing, 0);
        }
        EXPECT_EQ(enemies, c.enemies) << c.features;
    }
}

} // namespace
} // namespace enemyroutestest
