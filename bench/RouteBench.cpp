// Movement regions and route queries on an open 256 x 256 map, a maze with chokepoints and islands: a whole-map
// RebuildRegions on both levels next to a textbook component labelling of the same cells over the same passage bits;
// FindRoute per query (percentiles, cells expanded, heap high-water); TraceRoute per route next to a textbook
// Dijkstra over the whole grid and Boost Graph's on an adjacency list of the same grid (both checked to agree on
// every cost first); IsReachable next to the flood fill; FindStepFieldPath on the open map; FindRoute and TraceRoute
// across a map cut in two by a wall that only a passage pair crosses, beside the same queries on the open map.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "bench/BenchSupport.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "tools/partext/ParText.h"
#include "tests/support/RouteOracle.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/CellPath.h"
#include "world/route/CellSearch.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteFinder.h"
#include "world/route/RouteWord.h"
#include "world/route/StepField.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{

// Cells are numbered row by row, so cell % Side is x and cell / Side is y throughout: cell 5130 is
// (10, 20).
constexpr int32_t Side = 256;
constexpr uint32_t AllLinks = 0xF0 | 0xF00 | 0x80000;

// The values double as benchmark arguments: state.range(0) is cast straight back to a kind.
enum MapKind : int32_t
{
    Open,
    Maze,
    Islands,
};

// The same map on every run.
void MakeMap(int32_t kind)
{
    ResetCellLayersForTests();
    // The fixed seed and the plain remainder taken from the generator, rather than a library
    // distribution, keep the map the same with every standard library.
    std::mt19937 random(7);
    for (int32_t y = 0; y < Side; ++y)
    {
        for (int32_t x = 0; x < Side; ++x)
        {
            uint32_t word = AllLinks;
            // Walls stand on every twelfth column and row. A column is open where y % 40 is 5 and
            // a row where x % 40 is 25, so (12, 5) and (25, 12) are gaps while (12, 6) is wall.
            if (kind == Maze && ((x % 12 == 0 && y % 40 != 5) || (y % 12 == 0 && x % 40 != 25)))
                word = 11;
            if (kind == Islands)
            {
                const int32_t cx = x % 64 - 32;
                const int32_t cy = y % 64 - 32;
                // Each 64 x 64 tile holds one disc of radius 24 around its middle, 16 islands in
                // all. With cy = 0, cx = 23 gives 529 < 576 and is land, while cx = 24 gives 576
                // and already carries the extra bit.
                word = cx * cx + cy * cy < 24 * 24 ? AllLinks : (AllLinks | 8);
                // About one cell in fifty becomes an obstacle, on the islands and around them
                // alike. The draw is made for every cell of this kind, so the pattern depends only
                // on the seed and the order of the loops.
                if (random() % 50 == 0)
                    word = 11;
            }
            CellLayers().cellWord[CellIndex(x, y)] = word;
        }
    }
}

// The cell words live in layers shared by the whole program and the current world is global too,
// so only one such world may exist at a time. Regions are not built here; a benchmark that needs
// them calls RebuildRegions itself.
struct RouteBenchWorld
{
    explicit RouteBenchWorld(int32_t kind)
    {
        DiscardTraceLog();
        MakeMap(kind);
        world = std::make_unique<CW>();
        world->CreateEmpty(Side, Side, 0, 0);
        CGame::SetCurrentWorld(world.get());
    }
    ~RouteBenchWorld()
    {
        // The global pointer is cleared before the world goes, so it never points at a destroyed
        // world; the layers are then reset for the next benchmark.
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetCellLayersForTests();
    }
    std::unique_ptr<CW> world;
};

void RebuildRegionsWholeMap(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
    {
        bench.world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
        bench.world->RebuildRegions(CInt4(0, 0, Side, Side), 1);
    }
    // Counted once after the timed loop, over the 16 x 16 region lists of each level, so the count
    // costs the measurement nothing.
    int32_t regions = 0;
    for (int32_t level = 0; level < 2; ++level)
    {
        for (int32_t cy = 0; cy < 16; ++cy)
        {
            for (int32_t cx = 0; cx < 16; ++cx)
                regions += RegionList(level, cx, cy).GetSize();
        }
    }
    state.counters["regions"] = regions;
}

// Components of every class on both levels, labelled breadth-first over the same steps.
void LabelComponentsWholeMap(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    std::vector<int32_t> label(CCellLayers::Cells);
    std::vector<int32_t> queue;
    // A cell is pushed at most once per class, so this reservation is never outgrown and the queue
    // does not reallocate while it is timed.
    queue.reserve(CCellLayers::Cells);
    int32_t components = 0;
    for (auto _ : state)
    {
        components = 0;
        for (int32_t level = 0; level < 2; ++level)
        {
            for (int32_t cls = 0; cls < 3; ++cls)
            {
                // Labels are cleared for each class because one cell may be admitted to several
                // classes and must then be labelled in each. The component number runs on, so the
                // final count covers all six passes.
                std::fill(label.begin(), label.end(), 0);
                for (int32_t start = 0; start < CCellLayers::Cells; ++start)
                {
                    const int32_t sx = start % Side;
                    const int32_t sy = start / Side;
                    if (label[static_cast<size_t>(start)] != 0 || !routeoracle::Admitted(sx, sy, level, cls))
                        continue;
                    ++components;
                    queue.clear();
                    queue.push_back(start);
                    label[static_cast<size_t>(start)] = components;
                    // The queue is never popped; head walks along it while new cells are appended,
                    // which gives breadth-first order without moving elements.
                    for (size_t head = 0; head < queue.size(); ++head)
                    {
                        const int32_t x = queue[head] % Side;
                        const int32_t y = queue[head] / Side;
                        for (int32_t d = 0; d < 8; ++d)
                        {
                            const int32_t nx = x + routeoracle::StepX[d];
                            const int32_t ny = y + routeoracle::StepY[d];
                            // At the map's edge nx or ny can be -1 or 256. The step test therefore
                            // has to refuse such steps before CellIndex and the label array see
                            // them.
                            if (!routeoracle::StepOpen(x, y, d, level))
                                continue;
                            const int32_t next = CellIndex(nx, ny);
                            if (label[static_cast<size_t>(next)] != 0 || !routeoracle::Admitted(nx, ny, level, cls))
                                continue;
                            label[static_cast<size_t>(next)] = components;
                            queue.push_back(next);
                        }
                    }
                }
            }
        }
    }
    state.counters["components"] = components;
}

void IsReachableAcrossTheMap(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    bench.world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    int32_t reachable = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(reachable = route::IsReachable(0, 1, 10, 10, 0, 245, 245, 0));
    state.counters["reachable"] = reachable;
}

void FloodFillAcrossTheMap(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    int32_t reachable = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(reachable = routeoracle::Flood(0, 0, 10, 10)[CellIndex(245, 245)]);
    state.counters["reachable"] = reachable;
}

// The same two tables go to the route queries and, through OracleCosts, to the oracle and to the
// Boost graph. Costs changed for one side only would make the reported ratio meaningless.
constexpr uint16_t LandCosts[16] = {10, 12, 10, 10, 10, 10, 14, 10, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint16_t OccupancyCosts[8] = {0, 5, 5, 5, 30, 0xFFFF, 0xFFFF, 0xFFFF};
const routeoracle::Costs OracleCosts{LandCosts, OccupancyCosts, 0};

// The same reachable pairs of land cells, far apart (on the islands: across one island), on every run.
std::vector<std::pair<int32_t, int32_t>> RoutePairs(int32_t kind, int32_t count)
{
    // A disc is only 47 cells across, so the 64 asked for on the other maps could not be met
    // within one island.
    const int32_t minDistance = kind == Islands ? 16 : 64;
    std::mt19937 random(11);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const auto land = [](int32_t cell)
    {
        const int32_t x = cell % Side;
        const int32_t y = cell / Side;
        // The test reads the regions of level 0, so RebuildRegions must have run before pairs are
        // drawn. The null test has to come before the class is read, and the margin keeps both
        // ends 16 cells away from the map's edge.
        return x >= 16 && y >= 16 && x < Side - 16 && y < Side - 16 && route::RegionAt(x, y, 0, 0) != nullptr &&
               route::RegionAt(x, y, 0, 0)->GetClass() == 0;
    };
    // The number of tries is bounded, so a map with few fitting cells yields fewer pairs than
    // asked for, or none. Callers must check for an empty list before they take a remainder by its
    // size.
    for (int32_t tries = 0; tries < 100000 && static_cast<int32_t>(pairs.size()) < count; ++tries)
    {
        const auto a = static_cast<int32_t>(random() % CCellLayers::Cells);
        const auto b = static_cast<int32_t>(random() % CCellLayers::Cells);
        // The cheap tests come first and the region query last. Because unreachable pairs are
        // dropped here, a trace that fails later is not the map's doing.
        if (!land(a) || !land(b) || route::DistanceEstimate(a % Side - b % Side, a / Side - b / Side) < minDistance ||
            route::IsReachable(0, 1, a % Side, a / Side, 0, b % Side, b / Side, 0) == 0)
            continue;
        pairs.emplace_back(a, b);
    }
    return pairs;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    // The values were taken by copy, so sorting leaves the caller's list in its order. The index
    // is rounded down: of 200 values, 0.99 picks number 197 and 0.5 number 99, counted from zero.
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// (b) One query of a unit that has no region path yet, cycling through far pairs.
void FindRoutePerQuery(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    bench.world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    const auto pairs = RoutePairs(static_cast<int32_t>(state.range(0)), 200);
    if (pairs.empty())
    {
        state.SkipWithError("no reachable pairs");
        return;
    }
    std::vector<double> micros;
    double expanded = 0;
    size_t next = 0;
    CRegionPath path;
    for (auto _ : state)
    {
        const auto [a, b] = pairs[next++ % pairs.size()];
        // Emptied outside the clocked span, so that no query profits from the region path of the
        // one before.
        path.clear();
        // Percentiles need the time of each single query, which the framework's average cannot
        // give, so each is clocked separately. The framework's own figure also contains the clock
        // calls and the bookkeeping.
        const auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            route::FindRoute(a % Side, a / Side, 0, b % Side, b / Side, 0, 0, LandCosts, OccupancyCosts, 0, path));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        // The count belongs to the latest search only, so it has to be read before the next query
        // starts.
        expanded += route::GetLastCellsExpanded();
    }
    state.counters["p50_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["expanded"] = expanded / static_cast<double>(micros.size());
    state.counters["heap_high"] = static_cast<double>(route::SearchHeap().GetHighWater());
}

// What walking the cells costs, from the cell before the first.
uint32_t RouteCost(const CShort3Array& cells)
{
    uint32_t cost = 0;
    // The cost of the start cell is left out, as in the oracle's distances, which makes the two
    // comparable. A cell walked twice is paid for twice.
    for (int32_t i = 0; i < cells.GetSize(); ++i)
        cost += routeoracle::EnterCost(cells[i].x, cells[i].y, 0, OracleCosts);
    return cost;
}

// (c) A whole route per iteration; its cost over the optimal one is reported.
void TraceRoutePerRoute(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    bench.world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    const auto pairs = RoutePairs(static_cast<int32_t>(state.range(0)), 20);
    if (pairs.empty())
    {
        state.SkipWithError("no reachable pairs");
        return;
    }
    // Quality is measured first, one trace per pair, so that neither the oracle nor the cost sum
    // falls into the timed loop below.
    double ratio = 0;
    int32_t reached = 0;
    for (const auto& [a, b] : pairs)
    {
        CRegionPath path;
        CShort3Array cells;
        route::TraceRoute(a % Side, a / Side, 0, b % Side, b / Side, 0, 0, LandCosts, OccupancyCosts, path, cells);
        // A route that is empty or stops short of its target is left out of the average, since its
        // lower cost would flatter the ratio. The reached counter shows how many of the pairs
        // remain.
        if (cells.GetSize() == 0 || cells[cells.GetSize() - 1].x != b % Side ||
            cells[cells.GetSize() - 1].y != b / Side)
            continue;
        ++reached;
        const uint32_t optimal = routeoracle::Dijkstra(0, a % Side, a / Side, OracleCosts)[static_cast<size_t>(b)];
        // A route of cost 1100 where 1000 is optimal adds 1.1. The pairs are at least 16 apart, so
        // the optimum is never that of an empty walk.
        ratio += static_cast<double>(RouteCost(cells)) / static_cast<double>(optimal);
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const auto [a, b] = pairs[next++ % pairs.size()];
        // Fresh containers in each iteration make every trace start from nothing; their set-up and
        // growth are part of the time.
        CRegionPath path;
        CShort3Array cells;
        benchmark::DoNotOptimize(
            route::TraceRoute(a % Side, a / Side, 0, b % Side, b / Side, 0, 0, LandCosts, OccupancyCosts, path, cells));
    }
    state.counters["reached"] = reached;
    state.counters["cost_over_optimal"] = reached != 0 ? ratio / reached : 0;
}

void OracleDijkstraPerRoute(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    // The search itself does not use the regions; they are rebuilt because RoutePairs needs them
    // to draw the same pairs as the traced routes.
    bench.world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    const auto pairs = RoutePairs(static_cast<int32_t>(state.range(0)), 20);
    if (pairs.empty())
    {
        state.SkipWithError("no reachable pairs");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const auto [a, b] = pairs[next++ % pairs.size()];
        benchmark::DoNotOptimize(routeoracle::Dijkstra(0, a % Side, a / Side, OracleCosts)[static_cast<size_t>(b)]);
    }
}

using BoostGrid = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, uint32_t>>;

// The grid as an adjacency list: an edge for every step that may be taken, weighted by what entering costs.
BoostGrid MakeBoostGrid()
{
    // Vertices carry the cell numbers, so distances from Boost and from the oracle line up index
    // by index. The edges are directed because the weight is that of the cell entered: going from
    // a cell of cost 10 to one of cost 12 costs 12, going back costs 10.
    BoostGrid graph(CCellLayers::Cells);
    for (int32_t y = 0; y < Side; ++y)
    {
        for (int32_t x = 0; x < Side; ++x)
        {
            for (int32_t d = 0; d < 8; ++d)
            {
                if (!routeoracle::CanEnter(x, y, d, 0))
                    continue;
                const int32_t nx = x + routeoracle::StepX[d];
                const int32_t ny = y + routeoracle::StepY[d];
                const uint32_t cost = routeoracle::EnterCost(nx, ny, 0, OracleCosts);
                // A cell that cannot be entered gets no edge at all. Unreached is a marker, and as
                // a weight it would be added into the distances.
                if (cost != routeoracle::Unreached)
                    boost::add_edge(static_cast<size_t>(CellIndex(x, y)), static_cast<size_t>(CellIndex(nx, ny)), cost,
                                    graph);
            }
        }
    }
    return graph;
}

std::vector<uint32_t> BoostDijkstra(const BoostGrid& graph, int32_t start)
{
    std::vector<uint32_t> distance(CCellLayers::Cells);
    // Cells the search never reaches are given the oracle's own Unreached value, because the
    // caller compares the two distance lists as a whole and any other infinity would count as a
    // disagreement.
    boost::dijkstra_shortest_paths(
        graph, static_cast<size_t>(start),
        boost::distance_map(boost::make_iterator_property_map(distance.begin(), boost::get(boost::vertex_index, graph)))
            .distance_inf(routeoracle::Unreached));
    return distance;
}

void BoostDijkstraPerRoute(benchmark::State& state)
{
    RouteBenchWorld bench(static_cast<int32_t>(state.range(0)));
    bench.world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    const auto pairs = RoutePairs(static_cast<int32_t>(state.range(0)), 20);
    if (pairs.empty())
    {
        state.SkipWithError("no reachable pairs");
        return;
    }
    // Built once ahead of the loop, so the figures show the search on a finished graph and not the
    // cost of making it.
    const BoostGrid graph = MakeBoostGrid();
    // Both textbook searches agree on every cell's cost before either is timed.
    for (const auto& [a, b] : pairs)
    {
        if (BoostDijkstra(graph, a) != routeoracle::Dijkstra(0, a % Side, a / Side, OracleCosts))
        {
            state.SkipWithError("the oracle and Boost Graph disagree");
            return;
        }
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const auto [a, b] = pairs[next++ % pairs.size()];
        benchmark::DoNotOptimize(BoostDijkstra(graph, a)[static_cast<size_t>(b)]);
    }
}

// (e) The step field over the open map from one corner to the other.
void StepFieldOpenMap(benchmark::State& state)
{
    RouteBenchWorld bench(Open);
    // MakeMap writes only the cell words, so the ground classes are filled in here. This has to
    // follow the world's construction, which resets the layers.
    std::fill(CellLayers().groundClass, CellLayers().groundClass + CCellLayers::Cells, 0x1000);
    uint32_t cost = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cost = route::FindStepFieldPath(20, 20, 235, 235));
    state.counters["cost"] = cost;
    state.counters["open_high"] = static_cast<double>(route::GetStepFieldHighWater());
}

// A passage pair: the wall at x = 128 is crossed only from the entrance at (100, 128) to the exit at (156, 128).
constexpr int32_t WallX = 128;
// Both gates stand 28 cells from the wall, in the same row.
constexpr int32_t EntryX = 100;
constexpr int32_t ExitX = 156;
constexpr int32_t GateY = 128;

// The mesh name must equal the one GateMeshes answers to, and the record name the one Place looks
// up.
constexpr const char* kPassageTypes = R"(
category type 5
record "BenchGate" size 94 @0 0x1040211 @1 "BenchGateMesh" @23 10 @33 8
)";

// Stands in for the mesh service with a single mesh held by value. References are counted, but
// reaching zero frees nothing, and any other name gets a null pointer.
class GateMeshes : public CMeshService
{
public:
    GateMeshes() { m_gate.m_name = "BenchGateMesh"; }
    CMeshInfo* Get(const char* name, int32_t) override
    {
        if (name == nullptr || m_gate.m_name != name)
            return nullptr;
        ++m_gate.m_refs;
        return &m_gate;
    }
    int32_t Release(CMeshInfo* mesh) override { return --mesh->m_refs; }

private:
    CMeshInfo m_gate;
};

// A passage that leads to another and knows the passages leading to it.
class BenchGate : public C1040211
{
public:
    CMapObject* GetLinkedObject() override { return m_target; }
    void GetLinkingObjects(CRefArray& list) override
    {
        list.RemoveAll();
        if (m_from != nullptr)
        {
            // The list gets a reference of its own, so the gate is counted up before it is added.
            // GetLinkedObject hands out the bare pointer without counting.
            m_from->AddRef();
            list.Add(m_from);
        }
    }
    // Plain pointers that hold no reference: the world that owns both gates links them and lets
    // them go together.
    CMapObject* m_target = nullptr;
    CMapObject* m_from = nullptr;
};

struct PassageBenchWorld
{
    PassageBenchWorld()
    {
        // The class registry and the type database belong to the whole program, so they are filled
        // once, however many of these worlds are made.
        static const bool loaded = []
        {
            RegisterLogicClasses(CClassRegistry::Program());
            LoadParTextIntoDatabase(kPassageTypes);
            return true;
        }();
        (void)loaded;
        DiscardTraceLog();
        ResetCellLayersForTests();
        for (int32_t y = 0; y < Side; ++y)
        {
            for (int32_t x = 0; x < Side; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = x == WallX ? 11 : AllLinks;
        }
        world = std::make_unique<CW>();
        world->CreateEmpty(Side, Side, 0, 0);
        CGame::SetCurrentWorld(world.get());
        // The gates are placed once the world is current, and linked before the rebuild, so the
        // regions are made from marked cells and finished links. The link runs one way, from west
        // to east, which is the direction in which CrossingPairs asks.
        entry = Place(EntryX);
        exit = Place(ExitX);
        entry->m_target = exit;
        exit->m_from = entry;
        world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    }
    ~PassageBenchWorld()
    {
        // The gates leave while the world and the mesh service still exist. The world goes next;
        // the service members are destroyed only after this body, the installation before the
        // meshes it points to.
        for (BenchGate* gate : {entry, exit})
        {
            gate->UnregisterNet(0);
            gate->Release();
        }
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetCellLayersForTests();
    }
    // A gate on its cell: the cell blocked (occupancy 4) and marked as holding a passage.
    static BenchGate* Place(int32_t x)
    {
        auto* gate = new BenchGate();
        // A gate whose type cannot be set up is still returned, so linking and releasing need no
        // null test. It is never positioned and its cell stays unmarked.
        if (gate->InitFromType(FindRecordByName("BenchGate")) == 0)
            return gate;
        gate->CreatePos(x, GateY, 0, 0, 0, 0);
        uint32_t& word = CellLayers().cellWord[CellIndex(x, GateY)];
        // Written after CreatePos, so this occupancy and mark are what the cell holds when the
        // regions are rebuilt.
        word = WithCellOccupancy(word, 0, 4) | 0x40000;
        return gate;
    }

    // Declared before the installation that points to it, and therefore destroyed after it.
    GateMeshes meshes;
    TServiceInstall<CMeshService> install{&meshes};
    std::unique_ptr<CW> world;
    BenchGate* entry = nullptr;
    BenchGate* exit = nullptr;
};

// The same pairs on every run: west of the wall to east of it, far apart, with the wall only crossed by the passage;
// on the open map the same cells.
std::vector<std::pair<int32_t, int32_t>> CrossingPairs(int32_t count)
{
    std::mt19937 random(13);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    while (static_cast<int32_t>(pairs.size()) < count)
    {
        // Starts have x from 16 to 111 and targets from 144 to 239, so the two ends are at least
        // 33 columns apart with the wall between them. Each draw is a statement of its own, which
        // fixes the order in which the random numbers are used.
        const auto ax = static_cast<int32_t>(16 + random() % (WallX - 32));
        const auto ay = static_cast<int32_t>(16 + random() % (Side - 32));
        const auto bx = static_cast<int32_t>(WallX + 16 + random() % (WallX - 32));
        const auto by = static_cast<int32_t>(16 + random() % (Side - 32));
        // The gates' own cells are blocked on the passage map, so they are not used as ends; they
        // are skipped on the open map too, to keep the pairs the same. Reachability is not tested
        // here, so the callers report it.
        if ((ax == EntryX && ay == GateY) || (bx == ExitX && by == GateY))
            continue;
        pairs.emplace_back(ay * Side + ax, by * Side + bx);
    }
    return pairs;
}

// One query per iteration across the wall; arg 1 through the passage pair, arg 0 the same cells on the open map.
void FindRouteThroughPassage(benchmark::State& state)
{
    std::unique_ptr<PassageBenchWorld> passages;
    std::unique_ptr<RouteBenchWorld> open;
    // Only one of the two worlds is made. Both write the same shared layers and the same current
    // world, so a second one would overwrite the first.
    if (state.range(0) != 0)
        passages = std::make_unique<PassageBenchWorld>();
    else
    {
        open = std::make_unique<RouteBenchWorld>(Open);
        open->world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    }
    const auto pairs = CrossingPairs(200);
    std::vector<double> micros;
    double expanded = 0;
    int32_t found = 0;
    size_t next = 0;
    CRegionPath path;
    for (auto _ : state)
    {
        const auto [a, b] = pairs[next++ % pairs.size()];
        path.clear();
        const auto begin = std::chrono::steady_clock::now();
        const uint64_t route =
            route::FindRoute(a % Side, a / Side, 0, b % Side, b / Side, 0, 0, LandCosts, OccupancyCosts, 0, path);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        benchmark::DoNotOptimize(route);
        // A zero answer counts as not found. Divided by the number of queries below, the counter
        // is a share: 1 means every query found a way.
        found += route != 0 ? 1 : 0;
        expanded += route::GetLastCellsExpanded();
    }
    state.counters["p50_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["expanded"] = expanded / static_cast<double>(micros.size());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(micros.size());
}

// A whole route per iteration across the wall; the share of routes that arrive is reported.
void TraceRouteThroughPassage(benchmark::State& state)
{
    std::unique_ptr<PassageBenchWorld> passages;
    std::unique_ptr<RouteBenchWorld> open;
    if (state.range(0) != 0)
        passages = std::make_unique<PassageBenchWorld>();
    else
    {
        open = std::make_unique<RouteBenchWorld>(Open);
        open->world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
    }
    const auto pairs = CrossingPairs(20);
    int32_t reached = 0;
    // Arrival is checked once per pair before the timing starts, so the counter is out of 20 and
    // does not depend on the number of iterations.
    for (const auto& [a, b] : pairs)
    {
        CRegionPath path;
        CShort3Array cells;
        route::TraceRoute(a % Side, a / Side, 0, b % Side, b / Side, 0, 0, LandCosts, OccupancyCosts, path, cells);
        const bool arrived = cells.GetSize() > 0 && cells[cells.GetSize() - 1].x == b % Side &&
                             cells[cells.GetSize() - 1].y == b / Side;
        reached += arrived ? 1 : 0;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const auto [a, b] = pairs[next++ % pairs.size()];
        CRegionPath path;
        CShort3Array cells;
        benchmark::DoNotOptimize(
            route::TraceRoute(a % Side, a / Side, 0, b % Side, b / Side, 0, 0, LandCosts, OccupancyCosts, path, cells));
    }
    state.counters["reached"] = reached;
}

} // namespace

// The argument is the map kind, so each algorithm and its textbook counterpart run on the same
// three maps and can be read side by side.
BENCHMARK(RebuildRegionsWholeMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelComponentsWholeMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMillisecond);
BENCHMARK(IsReachableAcrossTheMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloodFillAcrossTheMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindRoutePerQuery)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);
BENCHMARK(TraceRoutePerRoute)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);
BENCHMARK(OracleDijkstraPerRoute)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostDijkstraPerRoute)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepFieldOpenMap)->Unit(benchmark::kMillisecond);
// Here the argument is a switch, not a map kind: 0 takes the open map and 1 the wall with its
// passage.
BENCHMARK(FindRouteThroughPassage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TraceRouteThroughPassage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (generated maps)");
