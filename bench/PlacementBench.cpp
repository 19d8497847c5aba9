// The building placement test as the placement cursor asks it: CanPlaceAt for a 3 x 3 doorway building at every
// cell of a 128 x 128 map with buildings and roads on it, next to a plain pass that only reads each placement's
// footprint cell words; and the placement controller's cell check of a building with the valid-cell overlay, the
// cursor moving over every cell of a 40 x 30 view, beside the placement test alone over the same cells.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWorld.h"
#include "core/TService.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/Footprints.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlacementController.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t MapSize = 128;
constexpr uint32_t Hall = 0x5000EEE0u;

constexpr const char* kTypes = R"(
category type 5
record "BenchHall" size 125 @0 0x10111 @1 "BenchHall3" @23 100 @92 1 @94 0x10
record "BenchGate" size 125 @0 0x10111 @1 "BenchHall3" @23 100 @92 4 @94 0x4010
)";

// A 128 x 128 world on gently rolling ground with a border of 2 cells, a road every eighth row and a building
// every twelfth cell of every twelfth row.
class Map
{
public:
    Map()
    {
        CMeshInfo& hall = m_meshes.Info();
        hall.m_height = 600;
        for (uint32_t& word : hall.m_footprints)
            word = Hall;
        hall.m_slots[73].position = CShort3(-512, 0, 0);
        static const bool loaded = []
        {
            RegisterLogicClasses(CClassRegistry::Program());
            LoadParTextIntoDatabase(kTypes);
            return true;
        }();
        (void)loaded;
        ResetCellLayersForTests();
        m_world = new CW();
        m_world->CreateEmpty(MapSize, MapSize, 0, 0);
        m_world->m_nBorder = 2;
        CGame::SetCurrentWorld(m_world);
        CCellLayers& layers = CellLayers();
        for (int32_t y = 0; y < MapSize; ++y)
        {
            for (int32_t x = 0; x < MapSize; ++x)
            {
                const int32_t i = CellIndex(x, y);
                layers.height[i] = layers.referenceHeight[i] = static_cast<uint16_t>(2000 + ((x * 5 + y * 3) % 7) * 4);
                layers.cellWord[i] = y % 8 == 0 ? 4u : 0u;
                layers.surface[i] = 0;
            }
        }
        const int32_t type = FindRecordByName("BenchHall");
        for (int32_t y = 6; y < MapSize - 6; y += 12)
        {
            for (int32_t x = 6; x < MapSize - 6; x += 12)
            {
                auto* building = new CBuilding();
                building->InitFromType(type);
                building->PlaceAtCell(x, y, 0, 0, 0, 0);
                m_placed.push_back(building);
            }
        }
        m_probe = new CBuilding();
        m_probe->InitFromType(type);
    }
    ~Map()
    {
        for (CBuilding* building : m_placed)
        {
            building->UnregisterNet(0);
            building->Release();
        }
        m_probe->Release();
        CGame::SetCurrentWorld(nullptr);
        delete m_world;
        FreeObjectGrid();
        CBuilding::FreePlacementScratch();
        ResetCellLayersForTests();
    }
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    CBuilding* m_probe = nullptr;

private:
    benchworld::OneMesh m_meshes{"BenchHall3"};
    TServiceInstall<CMeshService> m_install{&m_meshes};
    CW* m_world = nullptr;
    std::vector<CBuilding*> m_placed;
};

void CanPlaceAtEveryCell(benchmark::State& state)
{
    Map map;
    int32_t accepted = 0;
    for (auto _ : state)
    {
        accepted = 0;
        for (int32_t y = 0; y < MapSize; ++y)
        {
            for (int32_t x = 0; x < MapSize; ++x)
            {
                int32_t height = 0;
                accepted += map.m_probe->CanPlaceAt(x, y, 0, 0, 0, height);
            }
        }
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["accepted"] = accepted;
    state.counters["cells/s"] = benchmark::Counter(MapSize * MapSize, benchmark::Counter::kIsIterationInvariantRate);
}

// Each placement's footprint cell words read and combined, nothing else.
void PlainFootprintReads(benchmark::State& state)
{
    Map map;
    uint64_t footprint = 0;
    FootprintToBitmap(Hall, footprint);
    const CCellLayers& layers = CellLayers();
    for (auto _ : state)
    {
        uint32_t combined = 0;
        for (int32_t y = 0; y < MapSize; ++y)
        {
            for (int32_t x = 0; x < MapSize; ++x)
            {
                ForEachWindowCell(footprint, Hall, x, y,
                                  [&](int32_t cx, int32_t cy)
                                  {
                                      if (IsCellInside(cx, cy))
                                          combined |= layers.cellWord[CellIndex(cx, cy)];
                                  });
            }
        }
        benchmark::DoNotOptimize(combined);
    }
    state.counters["cells/s"] = benchmark::Counter(MapSize * MapSize, benchmark::Counter::kIsIterationInvariantRate);
}

// The frame shows cells 40..79 x 30..59.
class ViewOf40x30 : public CRenderHooks
{
public:
    CVisibleCells GetVisibleCells() override
    {
        CVisibleCells cells;
        cells.xMin = ViewLeft;
        cells.xMax = ViewLeft + ViewWidth - 1;
        cells.yMin = ViewTop;
        cells.yMax = ViewTop + ViewHeight - 1;
        return cells;
    }
    static constexpr int32_t ViewLeft = 40;
    static constexpr int32_t ViewTop = 30;
    static constexpr int32_t ViewWidth = 40;
    static constexpr int32_t ViewHeight = 30;
};

// Each cursor move to a new cell of the view: the cell check of a gate building (kind 4), which builds the valid-cell
// overlay of the whole view again, as the controller does for such buildings.
void CheckCellWithBuildingOverlay(benchmark::State& state)
{
    Map map;
    ViewOf40x30 view;
    TServiceInstall<CRenderHooks> installView(&view);
    CPreviewTable previews;
    TServiceInstall<CPreviewTable> installPreviews(&previews);
    CPlacementController placement;
    placement.BeginBuilding(FindRecordByName("BenchGate"), 1, -1);
    int32_t valid = 0;
    for (auto _ : state)
    {
        valid = 0;
        for (int32_t y = ViewOf40x30::ViewTop; y < ViewOf40x30::ViewTop + ViewOf40x30::ViewHeight; ++y)
        {
            for (int32_t x = ViewOf40x30::ViewLeft; x < ViewOf40x30::ViewLeft + ViewOf40x30::ViewWidth; ++x)
                valid += placement.CheckCell(x, y, 0, 0, -1);
        }
        benchmark::DoNotOptimize(valid);
    }
    state.counters["valid"] = valid;
    state.counters["overlay"] = static_cast<double>(placement.m_overlayPreviews.size());
    state.counters["s/move"] = benchmark::Counter(ViewOf40x30::ViewWidth * ViewOf40x30::ViewHeight,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
    placement.End();
}

// The placement test alone over the same cells, once per cursor move.
void CanPlaceAtOverTheView(benchmark::State& state)
{
    Map map;
    int32_t accepted = 0;
    for (auto _ : state)
    {
        accepted = 0;
        for (int32_t y = ViewOf40x30::ViewTop; y < ViewOf40x30::ViewTop + ViewOf40x30::ViewHeight; ++y)
        {
            for (int32_t x = ViewOf40x30::ViewLeft; x < ViewOf40x30::ViewLeft + ViewOf40x30::ViewWidth; ++x)
            {
                int32_t height = 0;
                accepted += map.m_probe->CanPlaceAt(x, y, 0, 0, 0, height);
            }
        }
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["accepted"] = accepted;
    state.counters["s/move"] = benchmark::Counter(ViewOf40x30::ViewWidth * ViewOf40x30::ViewHeight,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(CanPlaceAtEveryCell);
BENCHMARK(PlainFootprintReads);
BENCHMARK(CheckCellWithBuildingOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(CanPlaceAtOverTheView);

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (its own object types)");
