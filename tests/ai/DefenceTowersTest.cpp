// Defence towers around the base: when a tower is due (features, limit, pause, type, crew), the tower types in turn,
// the spots on the sides of the tower rectangle and where the route to an enemy leaves it, and the order filed.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/ai/EnemySideFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace defencetowerstest
{
namespace
{

using enemyfix::Trooper;

constexpr int32_t KindGate = 3;
constexpr int32_t KindTower = 5;
constexpr int32_t KindWall = 6;
// Both feature sets carry FeatureNoLostCategories, because without it no tower is ordered whatever
// other tower bits are set, as the NoFeature200 case checks.
constexpr uint32_t TowerFeatures = CAIPlayer::FeatureNoLostCategories | CAIPlayer::FeatureTowers;
// Leaves FeatureTowers out on purpose: FeatureMoreTowers alone is enough for a tower, raises the
// limit, and sends the third type count to an enemy route instead of a side.
constexpr uint32_t RouteFeatures = CAIPlayer::FeatureNoLostCategories | CAIPlayer::FeatureMoreTowers;
constexpr uint32_t StartTick = 10000;

// Where a tower order hints its tower: cell and required direction.
struct SSpot
{
    int32_t x;
    int32_t y;
    // For a side tower, 0 is the top side, 1 the right, 2 the bottom and 3 the left. Route towers
    // use 3 for east and 1 for west, so expected values can't be carried over from one kind to the
    // other.
    int32_t direction;
    friend bool operator==(const SSpot&, const SSpot&) = default;
};

// Lets a failed expectation print the spot in readable form. The test library finds it by
// argument-dependent lookup, so it has to stay in the namespace of SSpot.
std::ostream& operator<<(std::ostream& out, const SSpot& spot)
{
    return out << "(" << spot.x << ", " << spot.y << ", " << spot.direction << ")";
}

// The side's base is at (30, 30) with no production buildings: the tower rectangle becomes (20, 20, 40, 40), its
// half sides 10, inside the usable map (1, 1, 61, 61). One tower type, one unit that can man towers.
class DefenceTowers : public EnemySideFixture
{
protected:
    // Leaves the side in a state where one run orders a tower. Each test then changes just what it
    // is about, so a condition added to the task has to be met here too, or the tests that expect
    // a tower fail together.
    void SetUp() override
    {
        EnemySideFixture::SetUp();
        m_ai->m_dwFeatures = TowerFeatures;
        AddTowerType("Watch");
        m_crew = Troop("Lookout", 30, 30);
        CGame::SetGameTick(StartTick);
    }

    // Only the catalogue entry is made here, no building. The name must be one of the types the
    // fixture declares, and the kind is what makes the entry a candidate: with the catalogue
    // empty, ChooseTowerType returns -1.
    void AddTowerType(const char* name)
    {
        CAIBuildingType type;
        type.category = Category(name);
        type.kind = KindTower;
        m_ai->m_aBuildingTypes.InsertSorted(type);
    }
    // Buildings of the side that count for the limit, and some that do not.
    void OtherBuildings(int32_t count)
    {
        // The gates are the buildings that count. The wall and the tower below must stay out of
        // the count, or the limits tested with 10 buildings could shift. The tower doesn't raise
        // m_nKind5Buildings either; the tests set that field by hand.
        for (int32_t i = 0; i < count; ++i)
            Building("Hall", KindGate, 10 + i, 50);
        Building("Barn", KindWall, 5, 50);
        Building("Watch", KindTower, 6, 50);
    }
    // A route of the computer player to the enemy along the cells from the start, step by step.
    void Route(int32_t enemy, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t cells)
    {
        // The route goes straight into the list of kept routes, so the task uses this path and no
        // search over the map is needed. Point i is the start plus i steps, and 0 cells give a
        // route with an empty path.
        CAIRoute route;
        route.enemy = enemy;
        for (int32_t i = 0; i < cells; ++i)
            route.path.Add(CShort3(static_cast<int16_t>(x + i * dx), static_cast<int16_t>(y + i * dy), 0));
        m_ai->m_aRoutes.Add(std::move(route));
    }
    // One run of the task: the spot of the tower order it filed, which then leaves the list as if carried out.
    std::optional<SSpot> Run()
    {
        // The result is judged by the growth of the list, so orders a test filed beforehand are
        // not mistaken for the new one. Without growth the run ordered nothing, and lastType keeps
        // its value from an earlier run.
        const int32_t before = m_ai->m_aOrders.GetSize();
        m_ai->ThinkTowers();
        if (m_ai->m_aOrders.GetSize() == before)
            return std::nullopt;
        EXPECT_EQ(m_ai->m_aOrders.GetSize(), before + 1);
        const CAIOrder& order = m_ai->m_aOrders[m_ai->m_aOrders.GetSize() - 1];
        EXPECT_EQ(order.kind, CAIOrder::KindBuilding);
        // Side towers and route towers both pass through here, so these fixed values are checked
        // for both kinds.
        EXPECT_EQ(order.priority, -2);
        EXPECT_EQ(order.hintLevel, 0);
        EXPECT_EQ(order.hintRadius, 8);
        lastType = order.type;
        const SSpot spot{order.hintX, order.hintY, order.requiredDirection};
        // The spot is copied out before the list shrinks, because the reference to the order is no
        // longer valid afterwards. The order has to go: a listed order for the tower type holds
        // back the next one, and a second run would return nothing.
        m_ai->m_aOrders.SetSize(before, -1, 1);
        return spot;
    }
    // A run that no pause holds back.
    std::optional<SSpot> RunUnpaused()
    {
        // The pause starts once two towers are counted here, so clearing the count allows many
        // runs at one tick. The counters for side, type and route are left alone and keep their
        // turns going.
        m_ai->m_nTowersSinceCheck = 0;
        return Run();
    }

    // Borrowed: Troop puts the unit in the fixture's own list, so tests must not release it.
    Trooper* m_crew = nullptr;
    int32_t lastType = -1;
};

// Each value stands for one change to a state that would otherwise yield a tower, so a refusal can
// be put down to that change alone.
enum class EGate
{
    Ordered,
    NoFeature200,
    NoTowerFeature,
    MoreTowersAlone,
    NoCrew,
    CrewEntering,
    CrewInLockedPlatoon,
    CrewInPlatoon,
    NoTowerType,
    OrderListed,
    TypeLimit,
    FiveOfTen,
    SixOfTen,
    FifteenOfTenWithMore,
    SixteenOfTenWithMore,
};

struct SGateCase
{
    // Becomes part of the test's name, so it has to be unique within its suite and made of letters
    // and digits.
    const char* what;
    EGate gate;
    bool ordered;
};

class WhenATowerIsDue : public DefenceTowers, public ::testing::WithParamInterface<SGateCase>
{
};

TEST_P(WhenATowerIsDue, FeaturesLimitTypeAndCrewDecide)
{
    switch (GetParam().gate)
    {
        case EGate::Ordered:
            break;
        case EGate::NoFeature200:
            m_ai->m_dwFeatures = CAIPlayer::FeatureTowers | CAIPlayer::FeatureMoreTowers;
            break;
        case EGate::NoTowerFeature:
            m_ai->m_dwFeatures = CAIPlayer::FeatureNoLostCategories;
            break;
        case EGate::MoreTowersAlone:
            m_ai->m_dwFeatures = RouteFeatures;
            break;
        case EGate::NoCrew:
            // A unit already in a tower is no longer available as crew, and the Pikeman added next
            // shows that a unit of another type doesn't replace it.
            m_crew->MountInTower();
            Troop("Pikeman", 31, 30);
            break;
        case EGate::CrewEntering:
            m_crew->SetCurrent(14);
            break;
        case EGate::CrewInLockedPlatoon:
        case EGate::CrewInPlatoon:
            // Only the lock matters: a crew member in an unlocked platoon can still be taken for a
            // tower.
            Join(m_crew, GetParam().gate == EGate::CrewInLockedPlatoon);
            break;
        case EGate::NoTowerType:
            m_ai->m_aBuildingTypes.SetSize(0, -1, 1);
            break;
        case EGate::OrderListed:
            ASSERT_EQ(m_ai->AddBuildingOrder(Type("Watch"), 5, -1, -1, -1, 0, -1), 1);
            break;
        case EGate::TypeLimit:
            m_side->SetMaxCountLimitForObject(Type("Watch"), 0);
            break;
        case EGate::FiveOfTen:
        case EGate::SixOfTen:
            OtherBuildings(10);
            // The limit is half of the counted buildings and is itself still allowed: with 10
            // buildings, 5 towers let another be ordered and 6 don't.
            m_ai->m_nKind5Buildings = GetParam().gate == EGate::FiveOfTen ? 5 : 6;
            break;
        case EGate::FifteenOfTenWithMore:
        case EGate::SixteenOfTenWithMore:
            m_ai->m_dwFeatures = RouteFeatures;
            OtherBuildings(10);
            // With FeatureMoreTowers the limit is one and a half times the counted buildings: for
            // 10 buildings, 15 still passes and 16 doesn't.
            m_ai->m_nKind5Buildings = GetParam().gate == EGate::FifteenOfTenWithMore ? 15 : 16;
            break;
    }
    // Taken after the switch, because the OrderListed case has put an order of its own in the
    // list.
    const int32_t listed = m_ai->m_aOrders.GetSize();
    EXPECT_EQ(Run().has_value(), GetParam().ordered);
    EXPECT_EQ(m_ai->m_aOrders.GetSize(), listed);
    EXPECT_EQ(m_ai->m_nTowersOrdered, GetParam().ordered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhenATowerIsDue,
    ::testing::Values(SGateCase{"Ordered", EGate::Ordered, true}, SGateCase{"NoFeature200", EGate::NoFeature200, false},
                      SGateCase{"NoTowerFeature", EGate::NoTowerFeature, false},
                      SGateCase{"MoreTowersAlone", EGate::MoreTowersAlone, true},
                      SGateCase{"NoCrew", EGate::NoCrew, false}, SGateCase{"CrewEntering", EGate::CrewEntering, false},
                      SGateCase{"CrewInLockedPlatoon", EGate::CrewInLockedPlatoon, false},
                      SGateCase{"CrewInPlatoon", EGate::CrewInPlatoon, true},
                      SGateCase{"NoTowerType", EGate::NoTowerType, false},
                      SGateCase{"OrderListed", EGate::OrderListed, false},
                      SGateCase{"TypeLimit", EGate::TypeLimit, false}, SGateCase{"FiveOfTen", EGate::FiveOfTen, true},
                      SGateCase{"SixOfTen", EGate::SixOfTen, false},
                      SGateCase{"FifteenOfTenWithMore", EGate::FifteenOfTenWithMore, true},
                      SGateCase{"SixteenOfTenWithMore", EGate::SixteenOfTenWithMore, false}),
    [](const ::testing::TestParamInfo<SGateCase>& info) { return std::string(info.param.what); });

TEST_F(DefenceTowers, AfterTwoTowersTheTaskWaitsLongerForEachTowerOrdered)
{
    ASSERT_TRUE(Run().has_value());
    ASSERT_TRUE(Run().has_value());
    EXPECT_EQ(m_ai->m_nTowersSinceCheck, 2);
    EXPECT_EQ(m_ai->m_nTowersOrdered, 2);
    EXPECT_EQ(m_ai->m_nLastTowerTick, static_cast<int32_t>(StartTick));
    // 4800 ticks and 800 for each of the two towers.
    CGame::SetGameTick(StartTick + 6400);
    // The wait has to be exceeded, not just reached: 4800 + 2 x 800 = 6400 ticks after the last
    // tower still hold the task back, and one tick more lets it go.
    EXPECT_FALSE(Run().has_value());
    CGame::SetGameTick(StartTick + 6401);
    EXPECT_TRUE(Run().has_value());
    // The count since the check starts again when the pause ends, so the new tower is its first,
    // while m_nTowersOrdered keeps the total.
    EXPECT_EQ(m_ai->m_nTowersSinceCheck, 1);
    EXPECT_EQ(m_ai->m_nTowersOrdered, 3);
    EXPECT_EQ(m_ai->m_nLastTowerTick, static_cast<int32_t>(StartTick + 6401));
}

TEST_F(DefenceTowers, TheTowerTypesTakeTheirTurns)
{
    AddTowerType("Spire");
    EXPECT_EQ(m_ai->ChooseTowerType(0), Type("Watch"));
    EXPECT_EQ(m_ai->ChooseTowerType(1), Type("Spire"));
    EXPECT_EQ(m_ai->ChooseTowerType(2), Type("Watch"));
    std::vector<int32_t> ordered;
    for (int32_t run = 0; run < 3; ++run)
    {
        ASSERT_TRUE(RunUnpaused().has_value());
        ordered.push_back(lastType);
    }
    EXPECT_EQ(ordered, (std::vector<int32_t>{Type("Watch"), Type("Spire"), Type("Watch")}));
    m_ai->m_aBuildingTypes.SetSize(0, -1, 1);
    EXPECT_EQ(m_ai->ChooseTowerType(0), -1);
}

// With counter n, the side is n mod 4 and the distance from the middle is n mod 10, the half side.
// The shift goes down while n / 4 is even and up while it is odd. For n = 5 that is side 1, x =
// 40, and y = 30 + 5 = 35; for n = 8 it is side 0 and x = 30 - 8 = 22. At n = 10 the distance is
// back to 0.
TEST_F(DefenceTowers, SideTowersTakeTheSidesInTurnAndCreepAlongThem)
{
    std::vector<SSpot> spots;
    for (int32_t run = 0; run < 11; ++run)
    {
        const std::optional<SSpot> spot = RunUnpaused();
        ASSERT_TRUE(spot.has_value()) << run;
        spots.push_back(*spot);
    }
    EXPECT_EQ(m_ai->m_rcBase, CInt4(20, 20, 40, 40));
    EXPECT_EQ(spots, (std::vector<SSpot>{{30, 20, 0},
                                         {40, 29, 1},
                                         {28, 40, 2},
                                         {20, 27, 3},
                                         {34, 20, 0},
                                         {40, 35, 1},
                                         {36, 40, 2},
                                         {20, 37, 3},
                                         {22, 20, 0},
                                         {40, 21, 1},
                                         {30, 40, 2}}));
    EXPECT_EQ(m_ai->m_nTowerCounter, 11);
}

TEST_F(DefenceTowers, TheTowerRectangleGrowsWhereTheBaseComesClose)
{
    m_ai->m_rcBase = CInt4(20, 20, 40, 40);
    // A factory 4 cells inside the left side and one right of the middle: only the left side moves out.
    Building("Hall", 1, 24, 30);
    Building("Hall", 1, 33, 30);
    ASSERT_TRUE(Run().has_value());
    // The left side moves to 10 cells beyond the factory, 24 - 10 = 14. The other factory is 7
    // cells from the right side, which is far enough to leave it at 40.
    EXPECT_EQ(m_ai->m_rcBase, CInt4(14, 20, 40, 40));
}

// The first four cases bring one map edge within 5 cells of the side whose turn it is. The tower
// goes to the opposite side but keeps its shift: counter 1 still gives y = 29, now at x = 20. In
// the last two the shift is cut to the map: 22 becomes 25, and 34 becomes 33 because the right
// edge is exclusive.
struct SEdgeCase
{
    const char* what;
    CInt4 map;
    int32_t counter;
    SSpot spot;
};

class SideNearTheEdge : public DefenceTowers, public ::testing::WithParamInterface<SEdgeCase>
{
};

TEST_P(SideNearTheEdge, GivesWayToTheOppositeSideAndTheShiftStaysOnTheMap)
{
    m_ai->m_rcMap = GetParam().map;
    m_ai->m_nTowerCounter = GetParam().counter;
    EXPECT_EQ(Run(), std::optional<SSpot>(GetParam().spot));
}

INSTANTIATE_TEST_SUITE_P(Cases, SideNearTheEdge,
                         ::testing::Values(SEdgeCase{"Top", CInt4(1, 15, 61, 61), 0, {30, 40, 2}},
                                           SEdgeCase{"Right", CInt4(1, 1, 45, 61), 1, {20, 29, 3}},
                                           SEdgeCase{"Bottom", CInt4(1, 1, 61, 45), 2, {28, 20, 0}},
                                           SEdgeCase{"Left", CInt4(15, 1, 61, 61), 3, {40, 27, 1}},
                                           SEdgeCase{"ShiftBelowTheMap", CInt4(25, 1, 61, 61), 8, {25, 20, 0}},
                                           SEdgeCase{"ShiftBeyondTheMap", CInt4(1, 1, 34, 61), 4, {33, 20, 0}}),
                         [](const ::testing::TestParamInfo<SEdgeCase>& info) { return std::string(info.param.what); });

// A damaged save may hold the largest int32: the counters stay there instead of turning negative.
TEST_F(DefenceTowers, TheLargestCounterStaysTheLargest)
{
    // The usual rule still holds here: 2147483647 mod 4 is 3, mod 10 is 7, and a quarter of it,
    // 536870911, is odd, so the shift goes up to 37.
    m_ai->m_nTowerCounter = INT32_MAX;
    m_ai->m_nTowerTypeCounter = INT32_MAX;
    // Side 3, moving up by 7.
    EXPECT_EQ(Run(), std::optional<SSpot>(SSpot{20, 37, 3}));
    EXPECT_EQ(m_ai->m_nTowerCounter, INT32_MAX);
    EXPECT_EQ(m_ai->m_nTowerTypeCounter, INT32_MAX);
}

// Routes from the start point in a straight line: where they first leave the tower rectangle (every third point
// looked at) and which way the tower faces.
struct SRouteCase
{
    const char* what;
    int32_t x;
    int32_t y;
    int32_t dx;
    int32_t dy;
    int32_t cells;
    std::optional<SSpot> spot;
};

class RouteTower : public DefenceTowers, public ::testing::WithParamInterface<SRouteCase>
{
protected:
    void SetUp() override
    {
        DefenceTowers::SetUp();
        m_ai->m_dwFeatures = RouteFeatures;
        // The next type count is the third.
        m_ai->m_nTowerTypeCounter = 2;
    }
};

// Going north from y = 30, the points looked at are 30, 27, 24, 21 and 18, and 18 is the first
// above the top side at 20. From x = 31 eastwards they are 31, 34, 37 and 40, and 40 already
// counts as outside. A route that starts outside gives its first point.
TEST_P(RouteTower, StandsWhereTheRouteLeavesTheRectangle)
{
    const SRouteCase& c = GetParam();
    Route(EnemyNumber, c.x, c.y, c.dx, c.dy, c.cells);
    EXPECT_EQ(Run(), c.spot);
    // The route turn is used up even when the route gives no spot, as in the last two cases.
    EXPECT_EQ(m_ai->m_nTowerSideCounter, 1);
    // The side rotation does not move.
    EXPECT_EQ(m_ai->m_nTowerCounter, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RouteTower,
                         ::testing::Values(SRouteCase{"North", 30, 30, 0, -1, 20, SSpot{30, 18, 0}},
                                           SRouteCase{"South", 30, 30, 0, 1, 20, SSpot{30, 42, 2}},
                                           SRouteCase{"East", 30, 30, 1, 0, 20, SSpot{42, 30, 3}},
                                           SRouteCase{"West", 30, 30, -1, 0, 20, SSpot{18, 30, 1}},
                                           SRouteCase{"TheRightEdgeIsOutside", 31, 30, 1, 0, 20, SSpot{40, 30, 3}},
                                           SRouteCase{"StartingOutside", 10, 10, 1, 0, 5, SSpot{10, 10, 0}},
                                           SRouteCase{"NeverLeaving", 30, 30, 1, 0, 6, std::nullopt},
                                           SRouteCase{"Empty", 30, 30, 1, 0, 0, std::nullopt}),
                         [](const ::testing::TestParamInfo<SRouteCase>& info) { return std::string(info.param.what); });

TEST_F(DefenceTowers, RouteTowersGoToTheEnemiesInTurnAndShiftAlongTheSide)
{
    m_ai->m_dwFeatures = RouteFeatures;
    ASSERT_NE(AddPlayer(5, CGamePlayer::ControlHuman, 0), nullptr);
    // The route to player 3 stays inside the rectangle, the one to player 5 leaves it northwards at (30, 18).
    Route(EnemyNumber, 30, 30, 1, 0, 6);
    Route(5, 30, 30, 0, -1, 20);
    std::vector<std::optional<SSpot>> spots;
    for (int32_t run = 0; run < 4; ++run)
    {
        // Put back before each run so that each is the third type count, the one that goes to a
        // route.
        m_ai->m_nTowerTypeCounter = 2;
        spots.push_back(RunUnpaused());
    }
    // Shifts (s x 4 / 2) mod 5: 2 down at s = 1, 1 up at s = 3.
    EXPECT_EQ(spots,
              (std::vector<std::optional<SSpot>>{std::nullopt, SSpot{28, 18, 0}, std::nullopt, SSpot{31, 18, 0}}));
    EXPECT_EQ(m_ai->m_nTowerSideCounter, 4);
}

TEST_F(DefenceTowers, WithoutAnEnemyNoRouteTowerIsOrdered)
{
    // Only computer players count as enemies, and player 3 is a human.
    m_ai->m_dwFeatures = RouteFeatures | CAIPlayer::FeatureOnlyComputerEnemies;
    m_ai->m_nTowerTypeCounter = 2;
    Route(EnemyNumber, 30, 30, 0, -1, 20);
    EXPECT_FALSE(Run().has_value());
    // Both counters move on although nothing was ordered, so a run without an enemy still uses up
    // its turn.
    EXPECT_EQ(m_ai->m_nTowerSideCounter, 1);
    EXPECT_EQ(m_ai->m_nTowerTypeCounter, 3);
}

struct SSideOnlyCase
{
    const char* what;
    uint32_t features;
    int32_t site;
};

class SideTowersOnly : public DefenceTowers, public ::testing::WithParamInterface<SSideOnlyCase>
{
};

TEST_P(SideTowersOnly, AtALaterBaseOrWithoutMoreTowers)
{
    m_ai->m_dwFeatures = GetParam().features;
    // The added site is on the same cell as the base, so both cases expect the same spot.
    m_ai->m_aBaseSites.Add(CShort3(30, 30, 2));
    m_ai->m_nCurrentSite = GetParam().site;
    m_ai->m_nTowerTypeCounter = 2;
    Route(EnemyNumber, 30, 30, 0, -1, 20);
    // The type count and the route would give a route tower at (30, 18); y = 20 shows that the
    // tower came from the side rotation, and the two counters below confirm it.
    EXPECT_EQ(Run(), std::optional<SSpot>(SSpot{30, 20, 0}));
    EXPECT_EQ(m_ai->m_nTowerSideCounter, 0);
    EXPECT_EQ(m_ai->m_nTowerCounter, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SideTowersOnly,
                         ::testing::Values(SSideOnlyCase{"LaterBase", RouteFeatures, 1},
                                           SSideOnlyCase{"WithoutMoreTowers", TowerFeatures, 0}),
                         [](const ::testing::TestParamInfo<SSideOnlyCase>& info)
                         { return std::string(info.param.what); });

} // namespace
} // namespace defencetowerstest
