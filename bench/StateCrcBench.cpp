// The network game's state checksum against the game tick it rides on: a 256 x 256 world made in memory with four
// sides of 500 of the skirmish's units each (swordsmen and bowmen of the development types), made as the game makes
// them; half of each side walks to the next side's corner, the other half to the middle. After a 100-tick warm-up the
// game ticks (CGame::Step) are timed one by one. Every 80th tick (16 turns of 5 ticks) is a checkpoint: the turn
// client's checksum step (TurnCheck) runs right after the tick's work and is timed with it, as a network game runs
// it. Printed: the mean tick without checksum and the mean checkpoint tick, their ratio (goal: at most 1.5), p50 and
// p99 of the plain ticks, the checksum step alone and its three passes (objects, heights, cell data).
// Arguments: --ticks N (default 2,000), --idle (the units stand).
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LogicClasses.h"
#include "bench/SkirmishBench.h"
#include "core/CTimerTable.h"
#include "core/Network2/CStateCrc.h"
#include "core/TService.h"
#include "graphics/services/CMeshService.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr int32_t MapSize = 256;
constexpr int32_t Sides = 4;
constexpr int32_t UnitsPerSide = 500;
constexpr int32_t WarmUpTicks = 100;
constexpr int32_t TicksPerTurn = 5;
constexpr int32_t CheckpointTicks = StateCrcInterval * TicksPerTurn;

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// A profiling timer's count; the default cycle counter counts nanoseconds.
uint64_t TimerNanoseconds(const char* name)
{
    CTimerTable& table = CTimerTable::Instance();
    const int32_t index = table.Find(name);
    uint64_t cycles = 0;
    uint64_t parent = 0;
    if (index >= 0)
        table.GetTimes(index, cycles, parent);
    return cycles;
}

int32_t PlaceUnits(std::vector<CPlayer*>& sides, bool walking)
{
    const int32_t corners[Sides][2] = {{40, 40}, {216, 216}, {216, 40}, {40, 216}};
    const char* const kinds[] = {"Swordsman", "Bowman"};
    benchskirmish::Scatter walk{12345};
    int32_t units = 0;
    for (int32_t n = 0; n < Sides; ++n)
    {
        CSelectionList* across = nullptr;
        CSelectionList* middle = nullptr;
        for (int32_t placed = 0, tries = 0; placed < UnitsPerSide && tries < 20 * UnitsPerSide; ++tries)
        {
            const int32_t x = corners[n][0] - 30 + walk.Next(60);
            const int32_t y = corners[n][1] - 30 + walk.Next(60);
            CGeneric* unit = CreateGameObject(FindRecordByName(kinds[placed % 2]), sides[static_cast<size_t>(n)], 1, 0);
            if (unit == nullptr)
                continue;
            // A unit refused on a taken cell is placed elsewhere.
            if (unit->CreatePos(x, y, 0, 0, 0, 1) == 0)
            {
                unit->Release();
                continue;
            }
            if (walking)
                AppendObjectToList(placed % 2 == 0 ? across : middle, unit);
            unit->Release();
            ++placed;
            ++units;
        }
        CPlayer& side = *sides[static_cast<size_t>(n)];
        const int32_t* target = corners[(n + 1) % Sides];
        benchskirmish::OrderMove(side, across, target[0], target[1]);
        benchskirmish::OrderMove(side, middle, MapSize / 2, MapSize / 2);
    }
    return units;
}

void Play(const std::string& types, int32_t ticks, bool walking)
{
    CW* world = nullptr;
    std::vector<CPlayer*> sides = benchskirmish::EnterWorld(
        types, MapSize, Sides, world,
        [](int32_t x, int32_t y) { return static_cast<uint16_t>(2000 + ((x * 53 + y * 31) % 97)); });
    const int32_t units = PlaceUnits(sides, walking);
    world->RecomputeCellData(0, 0, benchskirmish::SettleChange);
    g_bMiniMapFullRedraw = 0;
    ResetStateCrc();
    SetCheckSync(true);
    for (int32_t i = 0; i < WarmUpTicks; ++i)
        CGame::Step(0);

    std::vector<double> plain;
    std::vector<double> checkpoint;
    std::vector<double> step;
    const char* const passes[] = {"Network_CRC1", "Network_CRC2", "Network_CRC3"};
    uint64_t before[3] = {};
    for (int32_t p = 0; p < 3; ++p)
        before[p] = TimerNanoseconds(passes[p]);
    for (int32_t tick = 1; tick <= ticks; ++tick)
    {
        const bool check = tick % CheckpointTicks == 0;
        const auto begin = std::chrono::steady_clock::now();
        CGame::Step(0);
        const auto worked = std::chrono::steady_clock::now();
        if (check)
            TurnCheck(tick / TicksPerTurn);
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
        (check ? checkpoint : plain).push_back(ms);
        if (check)
            step.push_back(std::chrono::duration<double, std::milli>(end - worked).count());
    }
    const double checks = static_cast<double>(std::max<size_t>(1, step.size()));
    double passMs[3] = {};
    for (int32_t p = 0; p < 3; ++p)
        passMs[p] = static_cast<double>(TimerNanoseconds(passes[p]) - before[p]) / 1e6 / checks;
    const double mean = benchskirmish::Mean(plain);
    const double checkMean = benchskirmish::Mean(checkpoint);
    const double ratio = mean > 0 ? checkMean / mean : 0;
    std::printf("%-7s units=%d  plain ticks=%zu: mean %.3f  p50 %.3f  p99 %.3f ms | checkpoint ticks=%zu: mean %.3f ms "
                "| ratio %.2f (goal <= 1.50: %s) | checksum step %.3f ms: objects %.3f, heights %.3f, cells %.3f ms\n",
                walking ? "walking" : "idle", units, plain.size(), mean, Percentile(plain, 0.5),
                Percentile(plain, 0.99), checkpoint.size(), checkMean, ratio, ratio <= 1.5 ? "met" : "missed",
                benchskirmish::Mean(step), passMs[0], passMs[1], passMs[2]);
    CGame::CloseGame();
    ResetCellLayersForTests();
}

} // namespace

int main(int argc, char** argv)
{
    // The game's start loads the default types and unit scripts of the data path: the development data, made afresh.
    if (!benchskirmish::RunOnDevelopmentData(argv[0]))
        return 1;
    int32_t ticks = 2000;
    bool walking = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--ticks" && i + 1 < argc)
            ticks = std::max(CheckpointTicks, std::atoi(argv[++i]));
        else if (argument == "--idle")
            walking = false;
    }
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterStateCrcEntries();
    benchskirmish::AnyMesh meshes;
    const TServiceInstall<CMeshService> install(&meshes);
    CGame game;
    game.Init();
    const std::string types = benchskirmish::LoadDevelopmentTypes("bench_statecrc", TARNHELVE_DEV_TYPES);
    if (types.empty())
        return 1;
    std::printf("Game tick with the state checksum every %d ticks, %d ticks after %d of warm-up.\n", CheckpointTicks,
                ticks, WarmUpTicks);
    Play(types, ticks, walking);
    return 0;
}
