// Line routes, appended routes, the step-value field with its downhill walk, and the unit stamps.
#include "app/state/CGame.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteWord.h"
#include "world/route/StepField.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace route;

namespace
{

uint64_t Steps(const std::vector<int32_t>& directions, uint64_t flags)
{
    uint64_t word = flags;
    int32_t k = 0;
    for (int32_t d : directions)
        word = WithRouteStep(word, k++, d);
    return WithRouteCount(word, k);
}

uint16_t& Ground(int32_t x, int32_t y)
{
    return CellLayers().groundClass[CellIndex(x, y)];
}

// A 64 x 64 world at (0, 0) whose cells all have step value 1.
class StepField : public ::testing::Test
{
protected:
    StepField()
    {
        ResetCellLayersForTests();
        world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
        CGame::SetCurrentWorld(world.get());
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                Ground(x, y) = 0x1000;
        }
    }
    ~StepField() override
    {
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetCellLayersForTests();
    }

    std::unique_ptr<CW> world;
};

} // namespace

TEST_F(StepField, LineRoutes)
{
    Ground(40, 30) = 0xF000;
    struct Case
    {
        int32_t x0, y0, x1, y1;
        uint64_t route;
    };
    const std::vector<int32_t> nineteenEast(19, 1);
    const Case cases[] = {
        {10, 10, 10, 10, RouteGoal},
        {10, 10, 15, 12, Steps({1, 1, 6, 1, 6}, RouteGoal)},
        {15, 12, 10, 10, Steps({3, 3, 4, 3, 4}, RouteGoal)},
        {10, 10, 8, 5, Steps({0, 0, 4, 0, 4}, RouteGoal)},
        {10, 10, 12, 15, Steps({2, 2, 6, 2, 6}, RouteGoal)},
        // The blocked cell ends the line before it.
        {37, 30, 45, 30, Steps({1, 1}, RouteGoal)},
        {40, 31, 40, 20, RouteGoal},
        // Nineteen steps at most, and then without the goal bit (the line goes on in the next query).
        {0, 0, 30, 0, Steps(nineteenEast, 0)},
        {0, 0, 19, 0, Steps(nineteenEast, 0)},
        {0, 0, 18, 0, Steps(std::vector<int32_t>(18, 1), RouteGoal)},
        // Off the cell space nothing is read.
        {0, 0, -3, 0, RouteGoal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLineRoute(c.x0, c.y0, c.x1, c.y1, 0), c.route) << c.x0 << ", " << c.y0 << " to " << c.x1
                                                                       << ", " << c.y1;
}

TEST(RouteWords, AppendRoute)
{
    const uint64_t three = Steps({1, 2, 3}, RouteGoal);
    const uint64_t two = Steps({4, 5}, 0);
    EXPECT_EQ(AppendRoute(RouteGoal, two), two);
    EXPECT_EQ(AppendRoute(RouteGoal, 0), RouteGoal);
    EXPECT_EQ(AppendRoute(0, two), two);
    EXPECT_EQ(AppendRoute(three, two), Steps({1, 2, 3, 4, 5}, RouteGoal));
    EXPECT_EQ(AppendRoute(three, 0), three);
    // No more than 19 steps: the rest is cut and the flags stay those of the first route.
    const uint64_t fifteen = Steps(std::vector<int32_t>(15, 7), RoutePathChanged);
    const uint64_t ten = Steps(std::vector<int32_t>(10, 2), RouteGoal);
    std::vector<int32_t> joined(15, 7);
    joined.insert(joined.end(), 4, 2);
    EXPECT_EQ(AppendRoute(fifteen, ten), Steps(joined, RoutePathChanged));
}

TEST_F(StepField, TheFieldLeadsToTheTargetAroundWhatItCannotStepOver)
{
    // Flat ground: one per cell, straight east with the goal bit.
    EXPECT_EQ(FindStepFieldPath(10, 10, 14, 10), 4u);
    EXPECT_EQ(WalkStepFieldRoute(10, 10), Steps({1, 1, 1, 1}, RouteGoal));
    // A cell the presence mask marks costs 64 more; the walk passes beside it.
    CellLayers().presenceMask[CellIndex(12, 10)] = 1;
    EXPECT_EQ(FindStepFieldPath(10, 10, 14, 10), 4u);
    EXPECT_EQ(WalkStepFieldRoute(10, 10), Steps({1, 5, 1, 6}, RouteGoal));
    CellLayers().presenceMask[CellIndex(12, 10)] = 0;
    // A column of step value w in the way, with or without a gap at row 40: 15 and a difference of 8 are never
    // stepped on; 8 from 1 (a difference of 7) is, at the price of the climb.
    struct Case
    {
        uint16_t wall;
        bool gap;
        bool reached;
    };
    const Case cases[] = {{15, true, true}, {9, true, true}, {15, false, false}, {9, false, false}, {8, false, true}};
    for (const Case& c : cases)
    {
        for (int32_t y = 0; y < 64; ++y)
            Ground(12, y) = c.gap && y == 40 ? 0x1000 : static_cast<uint16_t>(c.wall << 12);
        int32_t x = 10;
        int32_t y = 10;
        for (int32_t legs = 0; legs < 10 && (x != 14 || y != 10); ++legs)
        {
            if (FindStepFieldPath(x, y, 14, 10) == 0)
            {
                EXPECT_EQ(WalkStepFieldRoute(x, y), 0u);
                break;
            }
            const uint64_t route = WalkStepFieldRoute(x, y);
            ASSERT_NE(RouteStepCount(route), 0);
            for (int32_t k = 0; k < RouteStepCount(route); ++k)
            {
                x += StepX[RouteStep(route, k)];
                y += StepY[RouteStep(route, k)];
                EXPECT_TRUE(x != 12 || y == 40 || c.wall == 8) << c.wall;
            }
        }
        EXPECT_EQ(x == 14 && y == 10, c.reached) << c.wall << " " << c.gap;
    }
}

TEST(RouteStamps, RunEvenThenOdd)
{
    SetRouteStampCounter(0);
    EXPECT_EQ(NextRouteStamp(), 2);
    EXPECT_EQ(NextRouteStamp(), 4);
    SetRouteStampCounter(0xFFFC);
    EXPECT_EQ(NextRouteStamp(), 0xFFFE);
    EXPECT_EQ(NextRouteStamp(), 1);
    EXPECT_EQ(NextRouteStamp(), 3);
    SetRouteStampCounter(0xFFFD);
    EXPECT_EQ(NextRouteStamp(), 0xFFFF);
    EXPECT_EQ(NextRouteStamp(), 1);
    SetRouteStampCounter(0);
}
