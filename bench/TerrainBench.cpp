// A full-map RecomputeCellData (reset, terrain rules on both levels, region rebuild) on a generated 256 x 256
// relief with lakes and tunnels, next to a plain breadth-first labelling of the same cells over the same link bits.
#include "app/state/CGame.h"
#include "bench/BenchSupport.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "tools/leveltext/TerrainFileWriter.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/terrain/TerrainRules.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{

constexpr int32_t Side = 256;
constexpr int32_t Coarse = 16;

// The same relief on every run: value noise on a 16-cell grid, bilinear between, surfaces by height band, lakes
// below 1950 and a tunnel network.
void MakeRelief()
{
    ResetCellLayersForTests();
    uint32_t state = 20240101;
    const auto next = [&state]()
    {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits. The
        // caller gets 15 of the upper bits, 0 to 32767, since the low bits of such a generator
        // repeat after short periods.
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    };
    // 256 / 16 + 2 = 18 points a side. The last cells lie in grid square 15 and also read point
    // 16, so at least 17 are needed.
    constexpr int32_t GridSide = Side / Coarse + 2;
    std::vector<int32_t> grid(GridSide * GridSide);
    for (int32_t& value : grid)
        value = 1700 + next() % 900;
    CCellLayers& layers = CellLayers();
    for (int32_t y = 0; y < Side; ++y)
    {
        for (int32_t x = 0; x < Side; ++x)
        {
            const int32_t gx = x / Coarse;
            const int32_t gy = y / Coarse;
            const int32_t fx = x % Coarse;
            const int32_t fy = y % Coarse;
            const auto at = [&](int32_t i, int32_t j)
            {
                return grid[static_cast<size_t>(j * GridSide + i)];
            };
            // The weights along x add up to 16, as do those along y, so the sum is divided by 256
            // at the end and stays in integers until then. With 1800 on the left, 2000 on the
            // right and fx = 4, each row gives 1800 * 12 + 2000 * 4 = 29600, and 29600 * 16 / 256
            // = 1850. Up to 23 of noise is added.
            const int32_t top = at(gx, gy) * (Coarse - fx) + at(gx + 1, gy) * fx;
            const int32_t bottom = at(gx, gy + 1) * (Coarse - fx) + at(gx + 1, gy + 1) * fx;
            const int32_t h = (top * (Coarse - fy) + bottom * fy) / (Coarse * Coarse) + next() % 24;
            const int32_t i = CellIndex(x, y);
            layers.height[i] = static_cast<uint16_t>(h);
            layers.referenceHeight[i] = static_cast<uint16_t>(h);
            // Heights run from 1700 to 2622, so h / 120 lies between 14 and 21 and the remainder
            // can take each value from 0 to 7. A height of 1850 gives 15 and so surface 7.
            layers.surface[i] = static_cast<uint8_t>((h / 120) % 8);
            layers.water[i] = h < 1950 ? 1950 : 0;
            layers.tunnelByte[i] = 64;
            layers.tunnelHeight[i] = 6144;
            layers.terrainWordA[i] = 0xFFFFFFFF;
            layers.terrainWordB[i] = 0xFFFFFFFF;
        }
    }
    // Two rows next to each other and one column, each from 40 to 219, which cross at x = 128.
    // These cells replace the value 64 set for the whole map above.
    for (int32_t k = 40; k < 220; ++k)
    {
        layers.tunnelByte[CellIndex(k, 120)] = 1;
        layers.tunnelByte[CellIndex(k, 121)] = 1;
        layers.tunnelByte[CellIndex(128, k)] = 1;
    }
}

// Whether the link from a cell in one of the eight directions is open.
bool Linked(int32_t x, int32_t y, int32_t d)
{
    const CCellLayers& l = CellLayers();
    const auto word = [&l](int32_t cx, int32_t cy)
    {
        return l.cellWord[CellIndex(cx, cy)];
    };
    // A cell's word holds only the links to above, left, above left and above right. The other
    // four directions are read from the neighbour's word as the opposite link: right of (5, 7) is
    // LinkLeft of (6, 7). The numbering must match StepX and StepY in LabelComponents.
    switch (d)
    {
        case 0:
            return (word(x, y) & terrain::LinkAbove) != 0;
        case 1:
            // The bounds tests keep the neighbour's word on the map. The directions read from the
            // cell's own word have no such test, so they depend on links across the map's edge
            // being closed.
            return x + 1 < Side && (word(x + 1, y) & terrain::LinkLeft) != 0;
        case 2:
            return y + 1 < Side && (word(x, y + 1) & terrain::LinkAbove) != 0;
        case 3:
            return (word(x, y) & terrain::LinkLeft) != 0;
        case 4:
            return (word(x, y) & terrain::LinkAboveLeft) != 0;
        case 5:
            return (word(x, y) & terrain::LinkAboveRight) != 0;
        case 6:
            return x + 1 < Side && y + 1 < Side && (word(x + 1, y + 1) & terrain::LinkAboveLeft) != 0;
        default:
            return x > 0 && y + 1 < Side && (word(x - 1, y + 1) & terrain::LinkAboveRight) != 0;
    }
}

// Components of linked cells, labelled breadth-first; answers their number.
int32_t LabelComponents(std::vector<int32_t>& label, std::vector<int32_t>& queue)
{
    // Indexed by the same direction numbers as Linked: 6 is (1, 1) and 7 is (-1, 1).
    constexpr int32_t StepX[8] = {0, 1, 0, -1, -1, 1, 1, -1};
    constexpr int32_t StepY[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
    std::fill(label.begin(), label.end(), 0);
    int32_t components = 0;
    for (int32_t start = 0; start < Side * Side; ++start)
    {
        // These types never start a component. The type is not tested again during the spread,
        // where the link bits alone decide which cells join.
        const uint32_t type = CellLayers().cellWord[start] & 0xF;
        if (label[static_cast<size_t>(start)] != 0 || type == 11 || type == 12 || type == 15 || type == 5)
            continue;
        ++components;
        size_t head = 0;
        queue.clear();
        queue.push_back(start);
        // Cells are labelled when queued, not when taken out, so none enters the queue twice. It
        // therefore never holds more than Side * Side entries, which the caller has reserved.
        label[static_cast<size_t>(start)] = components;
        while (head < queue.size())
        {
            const int32_t cell = queue[head++];
            // Undoes the index, which takes CellIndex(x, y) to be y * 256 + x: cell 1000 is x =
            // 232, y = 3.
            const int32_t x = cell % Side;
            const int32_t y = cell / Side;
            for (int32_t d = 0; d < 8; ++d)
            {
                if (!Linked(x, y, d))
                    continue;
                const int32_t next = CellIndex(x + StepX[d], y + StepY[d]);
                if (label[static_cast<size_t>(next)] == 0)
                {
                    label[static_cast<size_t>(next)] = components;
                    queue.push_back(next);
                }
            }
        }
    }
    return components;
}

// The world with the demo tile set loaded from a file system of its own.
struct TerrainBenchWorld
{
    TerrainBenchWorld()
    {
        DiscardTraceLog();
        folder = std::filesystem::temp_directory_path() / "tarnhelve-bench-terrain";
        std::filesystem::create_directories(folder / "Terrains");
        STerrainFile file;
        file.environment = "TEREN1";
        file.keys = TerrainPatternKeys({0, 1, 2, 3, 4, 5, 6, 7});
        uint8_t bytes[16] = {0x54, 0x45, 0x52, 0x4e, 0, 1, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1};
        id = CGuid::FromBytes(bytes);
        const std::vector<uint8_t> data = BuildTerrainFile(file, "TEREN1", id);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before it is added and loaded below.
        std::ofstream(folder / "Terrains" / "TEREN1.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // LoadTerrainData is given only an id, so the file system must be installed and hold the
        // file before that call.
        CSWDFileSystem::SetInstance(&files);
        files.AddFile(folder.string().c_str(), "Terrains\\TEREN1.dat");
        LoadTerrainData(id);
        MakeRelief();
        world = std::make_unique<CW>();
        world->CreateEmpty(Side, Side, 0, 0);
        CGame::SetCurrentWorld(world.get());
    }
    ~TerrainBenchWorld()
    {
        // The global pointers to the world and to the file system are cleared before the objects
        // behind them go: the world in the next line, files when the members are destroyed after
        // this body.
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        FreeTerrainData();
        CSWDFileSystem::SetInstance(nullptr);
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    CSWDFileSystem files;
    CGuid id;
    std::unique_ptr<CW> world;
};

void RecomputeWholeMap(benchmark::State& state)
{
    TerrainBenchWorld bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.world->RecomputeCellData(1, 0, 0));
    // The low four bits of a cell word hold its type, hence 16 counters. They are filled after the
    // timed loop and describe the map as the last recomputation left it.
    int32_t counts[16] = {};
    for (int32_t i = 0; i < Side * Side; ++i)
        ++counts[CellLayers().cellWord[i] & 0xF];
    state.counters["impassable"] = counts[11];
    state.counters["water"] = counts[8] + counts[9] + counts[10] + counts[14];
    state.counters["open"] = counts[2] + counts[3];
}

void BreadthFirstLabelling(benchmark::State& state)
{
    TerrainBenchWorld bench;
    // One recomputation outside the timing sets the link bits and types that the labelling reads.
    bench.world->RecomputeCellData(1, 0, 0);
    std::vector<int32_t> label(Side * Side);
    std::vector<int32_t> queue;
    queue.reserve(Side * Side);
    // Each pass clears the labels and starts again from 1, so the number is the same for every
    // iteration and the last one can be reported.
    int32_t components = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(components = LabelComponents(label, queue));
    state.counters["components"] = components;
}

} // namespace

BENCHMARK(RecomputeWholeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BreadthFirstLabelling)->Unit(benchmark::kMillisecond);

TARNHELVE_BENCHMARK_MAIN("none: a generated relief and its own terrain set, written into its folder");
