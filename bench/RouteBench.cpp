// Movement regions: a whole-map RebuildRegions on both levels next to a textbook component labelling of the same
// cells over the same passage bits, on an open 256 x 256 map, a maze with chokepoints and islands. IsReachable next
// to the labelling's flood fill for one pair.
#include "app/state/CGame.h"
#include "core/TraceLog.h"
#include "tests/support/RouteOracle.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int32_t Side = 256;
constexpr uint32_t AllLinks = 0xF0 | 0xF00 | 0x80000;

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
    std::mt19937 random(7);
    for (int32_t y = 0; y < Side; ++y)
    {
        for (int32_t x = 0; x < Side; ++x)
        {
            uint32_t word = AllLinks;
            if (kind == Maze && ((x % 12 == 0 && y % 40 != 5) || (y % 12 == 0 && x % 40 != 25)))
                word = 11;
            if (kind == Islands)
            {
                const int32_t cx = x % 64 - 32;
                const int32_t cy = y % 64 - 32;
                word = cx * cx + cy * cy < 24 * 24 ? AllLinks : (AllLinks | 8);
                if (random() % 50 == 0)
                    word = 11;
            }
            CellLayers().cellWord[CellIndex(x, y)] = word;
        }
    }
}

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
    queue.reserve(CCellLayers::Cells);
    int32_t components = 0;
    for (auto _ : state)
    {
        components = 0;
        for (int32_t level = 0; level < 2; ++level)
        {
            for (int32_t cls = 0; cls < 3; ++cls)
            {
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
                    for (size_t head = 0; head < queue.size(); ++head)
                    {
                        const int32_t x = queue[head] % Side;
                        const int32_t y = queue[head] / Side;
                        for (int32_t d = 0; d < 8; ++d)
                        {
                            const int32_t nx = x + routeoracle::StepX[d];
                            const int32_t ny = y + routeoracle::StepY[d];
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

} // namespace

BENCHMARK(RebuildRegionsWholeMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelComponentsWholeMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMillisecond);
BENCHMARK(IsReachableAcrossTheMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloodFillAcrossTheMap)->Arg(Open)->Arg(Maze)->Arg(Islands)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
