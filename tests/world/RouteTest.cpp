// Route queries over the movement regions: the cell search, the downhill walk, the region path a unit keeps, the
// role-playing short route and whole traced routes, checked against a textbook Dijkstra on random maps.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/RouteOracle.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/CellPath.h"
#include "world/route/CellSearch.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteFinder.h"
#include "world/route/RouteWord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace route;

namespace
{

constexpr uint32_t OpenSides = 0xF0;
// Class 0 walks types 0-7; class 1 types 0-10.
constexpr uint16_t LandCosts[16] = {10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint16_t AnyCosts[16] = {10, 12, 10, 10, 10, 10, 14, 10, 20, 20, 20, 0, 0, 0, 0, 0};
constexpr uint16_t Occupancy[8] = {0, 5, 6, 7, 30, 0xFFFF, 0xFFFF, 0xFFFF};

const uint16_t* TerrainCosts(int32_t movementClass)
{
    return movementClass == 0 ? LandCosts : AnyCosts;
}

// The cell a route word's steps lead to.
void Follow(uint64_t route, int32_t& x, int32_t& y)
{
    for (int32_t k = 0; k < RouteStepCount(route); ++k)
    {
        x += StepX[RouteStep(route, k)];
        y += StepY[RouteStep(route, k)];
    }
}

uint64_t RouteOf(std::initializer_list<int32_t> directions, uint64_t flags)
{
    uint64_t word = flags;
    int32_t k = 0;
    for (int32_t d : directions)
        word = WithRouteStep(word, k++, d);
    return WithRouteCount(word, k);
}

// Opens the scratch field over a rectangle (right and bottom exclusive) with an edge ring inside the layers.
void OpenWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    uint16_t* scratch = CellLayers().routeScratch;
    for (int32_t y = y0 - 1; y <= y1; ++y)
    {
        for (int32_t x = x0 - 1; x <= x1; ++x)
        {
            if (!IsCellInside(x, y))
                continue;
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            scratch[CellIndex(x, y)] = inside ? ScratchOpen : ScratchEdge;
        }
    }
}

// A 64 x 64 world at (0, 0), current, over fresh layers of ground with every passage open, regions built.
class Routes : public ::testing::Test
{
protected:
    Routes()
    {
        ResetCellLayersForTests();
        ResetGameFlowValues();
        world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
        CGame::SetCurrentWorld(world.get());
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                Word(x, y) = OpenSides;
        }
    }
    ~Routes() override
    {
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetGameFlowValues();
        ResetCellLayersForTests();
    }

    static uint32_t& Word(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)]; }
    void Rebuild() { world->RebuildRegions(CInt4(0, 0, 64, 64), 0); }
    uint64_t Query(int32_t fx, int32_t fy, int32_t tx, int32_t ty, int32_t movementClass = 0)
    {
        return FindRoute(fx, fy, 0, tx, ty, 0, movementClass, TerrainCosts(movementClass), Occupancy, 0, path);
    }
    // Queries as a unit does until the answer is 0 or the goal bit comes; answers the number of queries.
    int32_t Walk(int32_t& x, int32_t& y, int32_t tx, int32_t ty, int32_t movementClass = 0)
    {
        for (int32_t queries = 1; queries <= 100; ++queries)
        {
            const uint64_t route = Query(x, y, tx, ty, movementClass);
            if (route == 0)
                return queries;
            EXPECT_LE(RouteStepCount(route), MaxRouteSteps);
            Follow(route, x, y);
            if ((route & RoutePathChanged) != 0)
                path.clear();
            if (x == tx && y == ty)
                return queries;
        }
        return 0;
    }

    std::unique_ptr<CW> world;
    CRegionPath path;
};

} // namespace

TEST_F(Routes, EqualCellsAndAShortLeg)
{
    Rebuild();
    path.emplace_back(RegionAt(40, 40, 0, 0));
    EXPECT_EQ(Query(10, 10, 10, 10), 0u);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(Query(10, 10, 14, 10), RouteOf({1, 1, 1, 1}, RouteGoal));
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].Get(), RegionAt(10, 10, 0, 0));
    // A cell in no region asks for nothing.
    Word(5, 5) = 11;
    Rebuild();
    EXPECT_EQ(Query(5, 5, 14, 10), 0u);
}

TEST_F(Routes, LongRoutesComeInLegsOfNineteenSteps)
{
    Rebuild();
    const uint64_t first = Query(2, 2, 60, 2);
    EXPECT_EQ(RouteStepCount(first), MaxRouteSteps);
    EXPECT_EQ(first & RouteGoal, 0u);
    EXPECT_EQ(path.size(), 4u);
    int32_t x = 2;
    int32_t y = 2;
    EXPECT_GT(Walk(x, y, 60, 2), 3);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 2);
}

TEST_F(Routes, AGoalInNoRegionIsApproachedAsNearAsPossible)
{
    // (40, 40) is rock; the unit ends in the 3 x 3 cells around it, at the cell of the cheapest reached region
    // nearest to it (columns first: (39, 39)).
    Word(40, 40) = 11;
    Rebuild();
    int32_t x = 8;
    int32_t y = 8;
    Walk(x, y, 40, 40);
    EXPECT_EQ(x, 39);
    EXPECT_EQ(y, 39);
    // The same inside the from region: straight to the nearest cell with the goal bit.
    Word(30, 10) = 11;
    Rebuild();
    path.clear();
    EXPECT_EQ(Query(25, 10, 30, 10), RouteOf({1, 1, 1, 5}, RouteGoal));
    // Walled in: no region around the goal was reached, the chunk line from the goal towards the start finds the
    // nearest reached region.
    for (int32_t y2 = 44; y2 < 64; ++y2)
    {
        for (int32_t x2 = 44; x2 < 64; ++x2)
        {
            if (x2 == 44 || y2 == 44)
                Word(x2, y2) = 11;
        }
    }
    Rebuild();
    path.clear();
    x = 8;
    y = 8;
    Walk(x, y, 60, 60);
    // The reached region of chunk (2, 2) is the nearest on the line; its cell nearest to the goal, columns first.
    EXPECT_EQ(x, 43);
    EXPECT_EQ(y, 47);
    EXPECT_EQ(FindNearestReachedRegion(8, 8, 60, 60, 0), RegionAt(36, 36, 0, 0));
}

TEST_F(Routes, CellSearchCosts)
{
    // A corridor on row 20 in rock: goal (24, 20), from (22, 20); (23, 20) between them.
    struct Case
    {
        uint32_t occupancyOf22;
        bool closeSide;
        uint32_t occupancyOf23;
        uint16_t tag;
        uint16_t owner;
        uint32_t cost;
    };
    const Case cases[] = {
        {0, false, 0, 0, 0, 20},
        // Closed side into an ordinary cell: unreachable; into an obstacle cell: entered at occupancy cost 4.
        {0, true, 0, 0, 0, 0},
        {4, true, 0, 0, 0, 50},
        // The unit's own cells cost occupancy cost 0, others' their value's cost.
        {0, false, 1, 77, 77, 20},
        {0, false, 2, 77, 77, 20},
        {0, false, 1, 77, 78, 25},
        {0, false, 1, 77, 0, 25},
        {0, false, 3, 77, 77, 27},
        {0, false, 5, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                Word(x, y) = y == 20 ? OpenSides : 11;
        }
        Word(22, 20) = WithCellOccupancy(Word(22, 20), 0, c.occupancyOf22);
        if (c.closeSide)
            Word(23, 20) &= ~CellEdgeBit(0, 1);
        Word(23, 20) = WithCellOccupancy(Word(23, 20), 0, c.occupancyOf23);
        CellLayers().levelTag[0][CellIndex(23, 20)] = c.tag;
        OpenWindow(16, 16, 32, 32);
        EXPECT_EQ(FindPath(22, 20, 24, 20, 0, LandCosts, Occupancy, c.owner), c.cost)
            << c.occupancyOf22 << " " << c.closeSide << " " << c.occupancyOf23 << " " << c.owner;
    }
}

TEST_F(Routes, AWalkIntoAnUnexpectedRegionCutsThePath)
{
    Rebuild();
    CPathRegion* a = RegionAt(8, 8, 0, 0);
    CPathRegion* b = RegionAt(24, 8, 0, 0);
    path.emplace_back(a);
    path.emplace_back(RegionAt(40, 40, 0, 0));
    path.emplace_back(RegionAt(56, 56, 0, 0));
    PrepareSearchWindow(a, b, nullptr);
    ASSERT_EQ(FindPath(14, 8, 20, 8, 0, LandCosts, Occupancy, 0), 60u);
    EXPECT_EQ(WalkRoute(14, 8, 0, 0, NoStopKey, path), RouteOf({1, 1, 1, 1, 1, 1}, RouteGoal | RoutePathChanged));
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[1].Get(), b);
    // Walking on along the path moves along it without a change; the stop key ends the walk on entering its region.
    path.clear();
    path.emplace_back(a);
    path.emplace_back(b);
    const uint32_t key = PrepareSearchWindow(a, b, b);
    ASSERT_NE(FindPath(10, 8, 20, 8, 0, LandCosts, Occupancy, 0), 0u);
    EXPECT_EQ(WalkRoute(10, 8, 0, 0, key, path), RouteOf({1, 1, 1, 1, 1, 1}, 0));
    EXPECT_EQ(path.size(), 2u);
}

TEST_F(Routes, APassageLinkWithoutPassageCellGivesNoRouteAndDropsThePath)
{
    Rebuild();
    CPathRegion* a = RegionAt(8, 8, 0, 0);
    CPathRegion* b = RegionAt(24, 8, 0, 0);
    a->AddLink(b, 256 | CPathRegion::LinkPassage);
    path.emplace_back(a);
    path.emplace_back(b);
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_EQ(FindPassageCell(x, y, a, b), 0);
    EXPECT_EQ(Query(8, 8, 24, 8), 0u);
    EXPECT_TRUE(path.empty());
    // Rebuilt without the passage link, the query goes on.
    a->RemoveLastLinkTo(b);
    EXPECT_NE(Query(8, 8, 24, 8), 0u);
}

TEST_F(Routes, TheShortRouteServesOnlyClassZeroInRolePlayingGames)
{
    // The short route's window stays inside the world's border.
    world->m_nBorder = 0;
    Rebuild();
    struct Case
    {
        int32_t rpg;
        int32_t movementClass;
        size_t pathSize;
    };
    // The short route keeps the regions it walked through (two after 19 steps); the region path runs to the goal.
    const Case cases[] = {{1, 0, 2}, {0, 0, 3}, {1, 1, 3}};
    for (const Case& c : cases)
    {
        g_bRPGGame = c.rpg;
        path.clear();
        const uint64_t route = Query(10, 10, 40, 10, c.movementClass);
        EXPECT_EQ(RouteStepCount(route), MaxRouteSteps);
        EXPECT_EQ(path.size(), c.pathSize) << c.rpg << " " << c.movementClass;
    }
    // Beyond 32 cells the region path serves in role-playing games too.
    g_bRPGGame = 1;
    path.clear();
    Query(10, 10, 50, 10);
    EXPECT_EQ(path.size(), 4u);
    g_bRPGGame = 0;
}

// The search heap against a plain binary heap (sift up past dearer parents, sift down to the strictly cheaper child,
// the left of two equal ones, while it costs less): the same entries come out in the same order, ties included, for
// heaps small and deep, also past the first storage and after draining.
TEST(CellHeap, PopsInTheOrderOfAPlainBinaryHeap)
{
    struct SPlainHeap
    {
        std::vector<SHeapEntry> entries;
        void Push(SHeapEntry e)
        {
            size_t i = entries.size();
            entries.push_back(e);
            for (; i > 0 && entries[(i - 1) / 2].cost > e.cost; i = (i - 1) / 2)
                entries[i] = entries[(i - 1) / 2];
            entries[i] = e;
        }
        SHeapEntry Pop()
        {
            const SHeapEntry root = entries.front();
            const SHeapEntry moved = entries.back();
            entries.pop_back();
            size_t i = 0;
            for (size_t left = 1; left < entries.size(); left = 2 * i + 1)
            {
                size_t child = left;
                if (left + 1 < entries.size() && entries[left + 1].cost < entries[left].cost)
                    child = left + 1;
                if (entries[child].cost >= moved.cost)
                    break;
                entries[i] = entries[child];
                i = child;
            }
            if (!entries.empty())
                entries[i] = moved;
            return root;
        }
    };
    struct SCase
    {
        uint32_t seed;
        int32_t pushes;
        uint16_t costRange;
    };
    const SCase cases[] = {{1, 40, 3}, {2, 1000, 8}, {3, 3000, 60}, {4, 9000, 500}, {5, 20000, 0xFFFF}};
    for (const SCase& c : cases)
    {
        std::mt19937 random(c.seed);
        CCellHeap heap;
        SPlainHeap plain;
        for (int32_t round = 0; round < 2; ++round)
        {
            uint16_t floor = 0;
            for (int32_t n = 0; n < c.pushes; ++n)
            {
                // Mostly pushes no cheaper than the last pop, as a search makes them, with a pop now and then.
                const auto cost = static_cast<uint16_t>(
                    std::min<uint32_t>(0xFFFF, floor + random() % (static_cast<uint32_t>(c.costRange) + 1)));
                const auto x = static_cast<uint8_t>(n);
                const auto y = static_cast<uint8_t>(n >> 8);
                heap.Push(x, y, cost);
                plain.Push(SHeapEntry{x, y, cost});
                if (random() % 3 == 0)
                {
                    const SHeapEntry a = heap.Pop();
                    const SHeapEntry b = plain.Pop();
                    ASSERT_EQ(a.x, b.x) << c.seed << " at push " << n;
                    ASSERT_EQ(a.y, b.y) << c.seed << " at push " << n;
                    ASSERT_EQ(a.cost, b.cost) << c.seed << " at push " << n;
                    floor = a.cost;
                }
            }
            while (!plain.entries.empty())
            {
                ASSERT_FALSE(heap.IsEmpty());
                const SHeapEntry a = heap.Pop();
                const SHeapEntry b = plain.Pop();
                ASSERT_EQ(a.x, b.x) << c.seed << " draining";
                ASSERT_EQ(a.y, b.y) << c.seed << " draining";
                ASSERT_EQ(a.cost, b.cost) << c.seed << " draining";
            }
            EXPECT_TRUE(heap.IsEmpty());
        }
    }
}

// The region search written plainly: the open regions in a list from the dearest to the cheapest, the next taken off
// the back (of equal ones the latest entered), a region entered again at a lower cost taken out and entered anew, and
// the search ends once the goal is reached and the next open region costs more. Answers the goal's cost (0 when it
// is not reached) and the cost of every region reached.
uint32_t PlainRegionSearch(CPathRegion* start, CPathRegion* goal, std::map<const CPathRegion*, uint16_t>& reached)
{
    reached.clear();
    std::vector<CPathRegion*> open{start};
    reached[start] = 0;
    bool found = false;
    uint16_t goalCost = 0;
    while (!open.empty())
    {
        CPathRegion* p = open.back();
        const uint16_t c = reached[p];
        if (found && goalCost < c)
            break;
        open.pop_back();
        for (int32_t i = 0; i < p->GetLinkCount(); ++i)
        {
            const uint16_t word = p->GetLinkWord(i);
            if ((word & CPathRegion::LinkBlocked) != 0)
                continue;
            CPathRegion* n = p->GetLink(i);
            const auto e = static_cast<uint16_t>(std::min<uint32_t>(c + (word & CPathRegion::LinkCostMask), 0xFFFF));
            if (const auto known = reached.find(n); known != reached.end())
            {
                if (e >= known->second)
                    continue;
                open.erase(std::remove(open.begin(), open.end(), n), open.end());
            }
            reached[n] = e;
            const auto at = std::find_if(open.begin(), open.end(), [&](CPathRegion* r) { return reached[r] < e; });
            open.insert(at, n);
            if (n == goal)
            {
                found = true;
                goalCost = e;
            }
        }
    }
    return found ? goalCost : 0;
}

// 200 seeded maps in four quarters, so that the test program's shards share them.
class RouteOracle : public ::testing::TestWithParam<uint32_t>
{
};

INSTANTIATE_TEST_SUITE_P(Quarters, RouteOracle, ::testing::Range(0u, 4u));

TEST_P(RouteOracle, CellSearchAndTracedRoutesOnRandomMaps)
{
    constexpr uint32_t Types[] = {0, 1, 7, 8, 9, 11};
    for (uint32_t seed = GetParam() * 50 + 1; seed <= GetParam() * 50 + 50; ++seed)
    {
        ResetCellLayersForTests();
        auto world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
        world->m_nBorder = 0;
        CGame::SetCurrentWorld(world.get());
        std::mt19937 random(seed);
        // Odd seeds get obstacles and occupied cells: the cell search enters obstacles against closed sides, which
        // the walk cannot follow, so only the even maps are traced.
        const bool occupied = (seed & 1) != 0;
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
            {
                uint32_t word = Types[random() % 6];
                for (uint32_t bit = 4; bit < 8; ++bit)
                {
                    if (random() % 5 != 0)
                        word |= 1u << bit;
                }
                if (occupied && random() % 10 == 0)
                    word = WithCellOccupancy(word, 0, random() % 5);
                CellLayers().cellWord[CellIndex(x, y)] = word;
                CellLayers().levelTag[0][CellIndex(x, y)] = static_cast<uint16_t>(random() % 2);
            }
        }
        world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
        const auto randomCell = [&](int32_t movementClass, int32_t& x, int32_t& y)
        {
            for (int32_t tries = 0; tries < 100; ++tries)
            {
                x = static_cast<int32_t>(random() % 64);
                y = static_cast<int32_t>(random() % 64);
                if (RegionAt(x, y, 0, movementClass & 1) != nullptr)
                    return;
            }
        };
        for (int32_t movementClass = 0; movementClass < 2; ++movementClass)
        {
            const routeoracle::Costs costs{TerrainCosts(movementClass), Occupancy, 1};
            for (int32_t k = 0; k < 10; ++k)
            {
                int32_t fx = 0;
                int32_t fy = 0;
                int32_t gx = 0;
                int32_t gy = 0;
                randomCell(movementClass, fx, fy);
                randomCell(movementClass, gx, gy);
                CPathRegion* from = RegionAt(fx, fy, 0, movementClass);
                CPathRegion* goal = RegionAt(gx, gy, 0, movementClass);
                if (from == nullptr || goal == nullptr || (fx == gx && fy == gy))
                    continue;
                PrepareSearchWindow(from, goal, nullptr);
                const std::vector<uint32_t> oracle =
                    routeoracle::Dijkstra(0, gx, gy, costs, std::min(from->m_x0, goal->m_x0),
                                          std::min(from->m_y0, goal->m_y0), std::max(from->m_x1, goal->m_x1),
                                          std::max(from->m_y1, goal->m_y1));
                const uint32_t expected = oracle[static_cast<size_t>(CellIndex(fx, fy))];
                ASSERT_EQ(FindPath(fx, fy, gx, gy, 0, costs.terrain, Occupancy, costs.owner),
                          expected == routeoracle::Unreached ? 0 : expected)
                    << "seed " << seed << " class " << movementClass << " from " << fx << ", " << fy << " to " << gx
                    << ", " << gy;
                // The region search reaches the same regions at the same costs and stops where the plain one does.
                std::map<const CPathRegion*, uint16_t> plain;
                ASSERT_EQ(SearchRegionGraph(from, goal), PlainRegionSearch(from, goal, plain)) << "seed " << seed;
                for (int32_t cy = 0; cy < 4; ++cy)
                {
                    for (int32_t cx = 0; cx < 4; ++cx)
                    {
                        for (const CPathRegion* region : RegionList(0, cx, cy))
                        {
                            const auto known = plain.find(region);
                            ASSERT_EQ(region->m_stamp == GetRegionStamp(), known != plain.end()) << "seed " << seed;
                            if (known != plain.end())
                            {
                                EXPECT_EQ(region->m_cost, known->second) << "seed " << seed;
                            }
                        }
                    }
                }
            }
            if (occupied)
                continue;
            int32_t sx = 0;
            int32_t sy = 0;
            randomCell(movementClass, sx, sy);
            const std::vector<uint8_t> reached = routeoracle::Flood(movementClass, 0, sx, sy);
            for (int32_t k = 0; k < 5; ++k)
            {
                int32_t tx = 0;
                int32_t ty = 0;
                randomCell(movementClass, tx, ty);
                if (reached[static_cast<size_t>(CellIndex(tx, ty))] == 0)
                    continue;
                CRegionPath path;
                CShort3Array cells;
                ASSERT_EQ(TraceRoute(sx, sy, 0, tx, ty, 0, movementClass, TerrainCosts(movementClass), Occupancy,
                                     path, cells),
                          1);
                int32_t x = sx;
                int32_t y = sy;
                for (int32_t i = 0; i < cells.GetSize(); ++i)
                {
                    int32_t d = 0;
                    while (d < 8 && (x + StepX[d] != cells[i].x || y + StepY[d] != cells[i].y))
                        ++d;
                    ASSERT_LT(d, 8);
                    ASSERT_TRUE(routeoracle::StepOpen(x, y, d, 0));
                    x = cells[i].x;
                    y = cells[i].y;
                }
                ASSERT_EQ(x, tx) << "seed " << seed << " class " << movementClass << " from " << sx << ", " << sy;
                ASSERT_EQ(y, ty);
            }
        }
        CGame::SetCurrentWorld(nullptr);
    }
    ResetCellLayersForTests();
}
