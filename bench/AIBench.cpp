// What the computer players cost per tick: a 256 x 256 world made in memory (flat, 400 rocks, 2,000 trees) with eight
// computer sides around its edge, each with a headquarters and a barracks of the development types beside a resource
// field, 4 harvesters, 2 Carpenters and 244 fighters (Swordsmen and Bowmen) in its corner, 5,000 money, and the
// development data's aggressive computer player (Scripts\AIPlayers\Aggressive.kco: the other computer players are
// its enemies, platoons of 5). Its attacks start at tick 200 and run every 300 ticks (platoon attacks) and 900 ticks
// (general attacks), so that they run within the timed ticks. After a 300-tick warm-up, 3,000 game ticks (CGame::Step,
// the real tick) are timed one by one, and within them every computer player's step (CAIPlayer::Step with its
// platoons, its script and its think tasks), through a computer player that times its own step and its think rows.
// Printed: the tick and the computer players' share of it (mean, p99 and max milliseconds per tick), the allocations
// per tick of the computer players and of the whole tick, the think rows that ran (runs and milliseconds per run),
// the platoons, and the goal: the computer players' share at most a quarter of the rest of the tick. Beside it the same
// world with every computer player switched off, as a figure only.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LogicClasses.h"
#include "bench/SkirmishBench.h"
#include "core/CTimerTable.h"
#include "core/Memory.h"
#include "core/TService.h"
#include "graphics/services/CMeshService.h"
#include "objects/CClassInfo.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace benchskirmish;

constexpr int32_t MapSize = 256;
constexpr int32_t Sides = 8;
constexpr int32_t UnitsPerSide = 250;
constexpr int32_t HarvestersPerSide = 4;
constexpr int32_t CarpentersPerSide = 2;
constexpr int32_t Rocks = 400;
constexpr int32_t Trees = 2000;
constexpr int32_t WarmUpTicks = 300;
constexpr int32_t DefaultTimedTicks = 3000;
int32_t TimedTicks = DefaultTimedTicks;
constexpr int32_t StartMoney = 5000;
constexpr int32_t MaximumMoney = 100000;
// The attacks start within the warm-up and come often enough to run within the timed ticks.
constexpr int32_t StartAttacks = 200;
constexpr int32_t PlatoonAttackPeriod = 300;
constexpr int32_t GeneralAttackPeriod = 900;
constexpr int32_t PlatoonAttackSpeed = 7;
constexpr int32_t GeneralAttackSpeed = 8;
// The goal: the computer players' share of the tick at most this part of the rest of it.
constexpr double GoalRatio = 0.25;
// A side's corner (its start point); its buildings and field stand towards the middle of the map.
constexpr std::array<std::pair<int32_t, int32_t>, Sides> Corners = {
    {{40, 40}, {128, 34}, {216, 40}, {222, 128}, {216, 216}, {128, 222}, {40, 216}, {34, 128}}};
constexpr int32_t SpreadCells = 24;
constexpr int32_t FieldSize = 6;
// The units on their way are counted every this many timed ticks.
constexpr int32_t WalkingLookTicks = 100;

uint64_t Nanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The think rows of the scheduler, by name, as the timed computer player counts them.
enum Row : int32_t
{
    RowPlanUnitProduction,
    RowExecuteOrders,
    RowThinkConstruction,
    RowThinkRepairs,
    RowThinkCoBuilders,
    RowThinkHarvesters,
    RowThinkHarvesterGuards,
    RowUpdateLostBuildings,
    RowManTowers,
    RowThinkPlatoonUpkeep,
    RowThinkConversionRaid,
    RowThinkCaptureRaid,
    RowThinkAbandonSites,
    RowThinkHarvesterBuildings,
    RowThinkRebuild,
    RowThinkDockWatch,
    RowThinkTowers,
    RowThinkDefence,
    RowClearBaseArea,
    RowThinkPlatoonAttack,
    RowThinkGeneralAttack,
    RowPatrolMap,
    RowPatrolBase,
    RowExpandBase,
    RowRebuildBridges,
    RowPlanCrossing,
    RowThinkEquipment,
    RowCount
};
constexpr const char* RowNames[RowCount] = {"PlanUnitProduction",
                                            "ExecuteOrders",
                                            "ThinkConstruction",
                                            "ThinkRepairs",
                                            "ThinkCoBuilders",
                                            "ThinkHarvesters",
                                            "ThinkHarvesterGuards",
                                            "UpdateLostBuildings",
                                            "ManTowers",
                                            "ThinkPlatoonUpkeep",
                                            "ThinkConversionRaid",
                                            "ThinkCaptureRaid",
                                            "ThinkAbandonSites",
                                            "ThinkHarvesterBuildings",
                                            "ThinkRebuild",
                                            "ThinkDockWatch",
                                            "ThinkTowers",
                                            "ThinkDefence",
                                            "ClearBaseArea",
                                            "ThinkPlatoonAttack",
                                            "ThinkGeneralAttack",
                                            "PatrolMap",
                                            "PatrolBase",
                                            "ExpandBase",
                                            "RebuildBridges",
                                            "PlanCrossing",
                                            "ThinkEquipment"};

// What the timed computer players counted while the clock ran.
struct AIClock
{
    bool running = false;
    uint64_t stepNanoseconds = 0;
    uint64_t tickNanoseconds = 0;
    unsigned long long allocations = 0;
    std::array<uint64_t, RowCount> runs{};
    std::array<uint64_t, RowCount> rowNanoseconds{};
    void Clear() { *this = AIClock{}; }
};
AIClock g_clock;

// A computer player that times its own step (platoons, script and think tasks) and each of its think rows; it plays
// exactly as the game's own.
class CTimedAIPlayer : public CAIPlayer
{
public:
    CTimedAIPlayer() = default;

    int32_t Step(uint32_t value) override
    {
        if (!g_clock.running)
            return CAIPlayer::Step(value);
        const unsigned long long allocations = AllocationsOnThisThread();
        const uint64_t start = Nanoseconds();
        const int32_t result = CAIPlayer::Step(value);
        g_clock.stepNanoseconds += Nanoseconds() - start;
        g_clock.allocations += AllocationsOnThisThread() - allocations;
        return result;
    }

    void PlanUnitProduction() override
    {
        Timed(RowPlanUnitProduction, [this] { CAIPlayer::PlanUnitProduction(); });
    }
    void ExecuteOrders() override
    {
        Timed(RowExecuteOrders, [this] { CAIPlayer::ExecuteOrders(); });
    }
    void ThinkConstruction() override
    {
        Timed(RowThinkConstruction, [this] { CAIPlayer::ThinkConstruction(); });
    }
    void ThinkRepairs() override
    {
        Timed(RowThinkRepairs, [this] { CAIPlayer::ThinkRepairs(); });
    }
    void ThinkCoBuilders() override
    {
        Timed(RowThinkCoBuilders, [this] { CAIPlayer::ThinkCoBuilders(); });
    }
    void ThinkHarvesters() override
    {
        Timed(RowThinkHarvesters, [this] { CAIPlayer::ThinkHarvesters(); });
    }
    void ThinkHarvesterGuards(CGeneric* guard) override
    {
        Timed(RowThinkHarvesterGuards, [this, guard] { CAIPlayer::ThinkHarvesterGuards(guard); });
    }
    void UpdateLostBuildings() override
    {
        Timed(RowUpdateLostBuildings, [this] { CAIPlayer::UpdateLostBuildings(); });
    }
    void ManTowers(int32_t takeMembers) override
    {
        Timed(RowManTowers, [this, takeMembers] { CAIPlayer::ManTowers(takeMembers); });
    }
    void ThinkPlatoonUpkeep() override
    {
        Timed(RowThinkPlatoonUpkeep, [this] { CAIPlayer::ThinkPlatoonUpkeep(); });
    }
    void ThinkConversionRaid() override
    {
        Timed(RowThinkConversionRaid, [this] { CAIPlayer::ThinkConversionRaid(); });
    }
    void ThinkCaptureRaid() override
    {
        Timed(RowThinkCaptureRaid, [this] { CAIPlayer::ThinkCaptureRaid(); });
    }
    void ThinkAbandonSites() override
    {
        Timed(RowThinkAbandonSites, [this] { CAIPlayer::ThinkAbandonSites(); });
    }
    void ThinkHarvesterBuildings() override
    {
        Timed(RowThinkHarvesterBuildings, [this] { CAIPlayer::ThinkHarvesterBuildings(); });
    }
    void ThinkRebuild() override
    {
        Timed(RowThinkRebuild, [this] { CAIPlayer::ThinkRebuild(); });
    }
    void ThinkDockWatch() override
    {
        Timed(RowThinkDockWatch, [this] { CAIPlayer::ThinkDockWatch(); });
    }
    void ThinkTowers() override
    {
        Timed(RowThinkTowers, [this] { CAIPlayer::ThinkTowers(); });
    }
    void ThinkDefence() override
    {
        Timed(RowThinkDefence, [this] { CAIPlayer::ThinkDefence(); });
    }
    void ClearBaseArea() override
    {
        Timed(RowClearBaseArea, [this] { CAIPlayer::ClearBaseArea(); });
    }
    void ThinkPlatoonAttack() override
    {
        Timed(RowThinkPlatoonAttack, [this] { CAIPlayer::ThinkPlatoonAttack(); });
    }
    void ThinkGeneralAttack() override
    {
        Timed(RowThinkGeneralAttack, [this] { CAIPlayer::ThinkGeneralAttack(); });
    }
    void PatrolMap() override
    {
        Timed(RowPatrolMap, [this] { CAIPlayer::PatrolMap(); });
    }
    void PatrolBase() override
    {
        Timed(RowPatrolBase, [this] { CAIPlayer::PatrolBase(); });
    }
    void ExpandBase() override
    {
        Timed(RowExpandBase, [this] { CAIPlayer::ExpandBase(); });
    }
    void RebuildBridges() override
    {
        Timed(RowRebuildBridges, [this] { CAIPlayer::RebuildBridges(); });
    }
    void PlanCrossing() override
    {
        Timed(RowPlanCrossing, [this] { CAIPlayer::PlanCrossing(); });
    }
    void ThinkEquipment() override
    {
        Timed(RowThinkEquipment, [this] { CAIPlayer::ThinkEquipment(); });
    }

private:
    // Rows the scheduler calls from within other rows (the guards of a new guard) are counted where they run.
    template <class Task>
    static void Timed(Row row, Task&& task)
    {
        if (!g_clock.running)
        {
            task();
            return;
        }
        const uint64_t start = Nanoseconds();
        task();
        g_clock.rowNanoseconds[static_cast<size_t>(row)] += Nanoseconds() - start;
        ++g_clock.runs[static_cast<size_t>(row)];
    }
};

struct Figures
{
    double tickMean = 0;
    double tickP99 = 0;
    double tickMax = 0;
    double aiMean = 0;
    double aiP99 = 0;
    double aiMax = 0;
    double aiAllocations = 0;
    double tickAllocations = 0;
    int32_t platoons = 0;
    int32_t thinking = 0;
    int32_t unitsAtStart = 0;
    int32_t units = 0;
    // Units on their way (a step or a route under way), summed over the timed ticks' every hundredth.
    double walking = 0;
    AIClock clock;
};

// Units on their way: a step or a route under way.
int32_t WalkingUnits()
{
    int32_t walking = 0;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&walking](CGeneric* object)
                     {
                         const CMoveable* unit = object->AsMoveable();
                         walking += unit != nullptr && (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0 ? 1 : 0;
                     });
    return walking;
}

int32_t CountUnits(const std::vector<CPlayer*>& sides)
{
    int32_t units = 0;
    for (CPlayer* side : sides)
    {
        CPlayerUnitList* list = *side->GetUnits();
        units += list != nullptr ? list->GetSize() : 0;
    }
    return units;
}

// One game: the world, the sides with their bases and units, their computer players on or off; the timed ticks.
Figures Play(const std::string& types, bool computersOn)
{
    CW* world = nullptr;
    const std::vector<CPlayer*> sides =
        EnterWorld(types, MapSize, Sides, world, [](int32_t, int32_t) { return static_cast<uint16_t>(2000); });
    CCellLayers& layers = CellLayers();
    Scatter scatter{4321};
    Figures figures;
    const auto hold = [](CGeneric* object)
    {
        if (object != nullptr)
            object->Release();
    };
    const auto step = [](int32_t from, int32_t to)
    {
        return from < to ? 1 : (from > to ? -1 : 0);
    };
    for (int32_t n = 0; n < Sides; ++n)
    {
        CPlayer& side = *sides[static_cast<size_t>(n)];
        const auto [cx, cy] = Corners[static_cast<size_t>(n)];
        world->m_LevelInfo.SetPlayerStart(n, cx - world->m_rect.left, cy - world->m_rect.top);
        side.m_moneyMaximum = static_cast<float>(MaximumMoney);
        side.m_money = static_cast<float>(StartMoney);
        // Towards the middle: the field 12 cells in, the headquarters and the barracks beside it.
        const int32_t dx = step(cx, MapSize / 2);
        const int32_t dy = step(cy, MapSize / 2);
        const int32_t fx = cx + 12 * dx - FieldSize / 2;
        const int32_t fy = cy + 12 * dy - FieldSize / 2;
        for (int32_t y = fy; y < fy + FieldSize; ++y)
        {
            for (int32_t x = fx; x < fx + FieldSize; ++x)
            {
                layers.surface[CellIndex(x, y)] = static_cast<uint8_t>((layers.surface[CellIndex(x, y)] & ~7) | 2);
                world->SetResource(10, x, y);
            }
        }
        hold(PlaceObject("DevHeadquarters", &side, cx + 6 * dx + 6 * dy, cy + 6 * dy - 6 * dx));
        hold(PlaceObject("DevBarracks", &side, cx - 6 * dx + 6 * dy, cy - 6 * dy - 6 * dx));
        for (int32_t placed = 0, tries = 0; placed < UnitsPerSide && tries < 20 * UnitsPerSide; ++tries)
        {
            const int32_t x = cx - SpreadCells / 2 + scatter.Next(SpreadCells) - 4 * dx;
            const int32_t y = cy - SpreadCells / 2 + scatter.Next(SpreadCells) - 4 * dy;
            const char* type = placed < HarvestersPerSide                       ? "Harvester"
                               : placed < HarvestersPerSide + CarpentersPerSide ? "Carpenter"
                               : placed % 2 == 0                                ? "Swordsman"
                                                                                : "Bowman";
            CGeneric* unit = PlaceObject(type, &side, x, y);
            if (unit == nullptr)
                continue;
            hold(unit);
            ++placed;
        }
    }
    for (int32_t i = 0; i < Rocks; ++i)
        hold(PlaceObject("DevRock", nullptr, 4 + scatter.Next(MapSize - 8), 4 + scatter.Next(MapSize - 8)));
    for (int32_t i = 0; i < Trees; ++i)
        hold(PlaceObject("DevTree", nullptr, 4 + scatter.Next(MapSize - 8), 4 + scatter.Next(MapSize - 8)));
    world->RecomputeCellData(0, 0, SettleChange);
    g_bMiniMapFullRedraw = 0;

    // The computer players take their script (or stay off), and attack soon and often.
    for (CPlayer* side : sides)
    {
        CAIPlayer* ai = side->GetAI();
        if (!computersOn)
        {
            ai->EnableAI(false);
            continue;
        }
        if (ai->AttachScript("Aggressive") == 0)
            std::fprintf(stderr, "bench_ai: side %d has no computer player script\n", side->GetNumber());
        ai->SetStartAttacksTime(StartAttacks);
        ai->SetThinkSpeed(PlatoonAttackSpeed, PlatoonAttackPeriod);
        ai->SetThinkSpeed(GeneralAttackSpeed, GeneralAttackPeriod);
    }
    for (int32_t i = 0; i < WarmUpTicks; ++i)
        CGame::Step(0);
    for (CPlayer* side : sides)
        figures.thinking += side->GetAI()->MayThink() ? 1 : 0;

    figures.unitsAtStart = CountUnits(sides);
    std::vector<double> ticks;
    std::vector<double> shares;
    int32_t looks = 0;
    g_clock.Clear();
    g_clock.running = true;
    const unsigned long long allocationsBefore = AllocationsOnThisThread();
    for (int32_t i = 0; i < TimedTicks; ++i)
    {
        const uint64_t aiBefore = g_clock.stepNanoseconds;
        const uint64_t start = Nanoseconds();
        CGame::Step(0);
        ticks.push_back(static_cast<double>(Nanoseconds() - start) / 1e6);
        shares.push_back(static_cast<double>(g_clock.stepNanoseconds - aiBefore) / 1e6);
        if (i % WalkingLookTicks == 0)
        {
            figures.walking += WalkingUnits();
            ++looks;
        }
    }
    figures.walking /= std::max(1, looks);
    g_clock.running = false;
    figures.tickAllocations =
        static_cast<double>(AllocationsOnThisThread() - allocationsBefore) / static_cast<double>(TimedTicks);
    figures.aiAllocations = static_cast<double>(g_clock.allocations) / static_cast<double>(TimedTicks);
    figures.clock = g_clock;
    figures.tickMean = Mean(ticks);
    figures.aiMean = Mean(shares);
    std::sort(ticks.begin(), ticks.end());
    std::sort(shares.begin(), shares.end());
    figures.tickP99 = ticks[ticks.size() * 99 / 100];
    figures.tickMax = ticks.back();
    figures.aiP99 = shares[shares.size() * 99 / 100];
    figures.aiMax = shares.back();
    for (CPlayer* side : sides)
    {
        const CAIPlayer* ai = side->GetAI();
        figures.platoons += ai->m_pPlatoons != nullptr ? ai->m_pPlatoons->GetSize() : 0;
    }
    figures.units = CountUnits(sides);
    CGame::CloseGame();
    ResetCellLayersForTests();
    return figures;
}

void PrintTick(const char* what, const Figures& f)
{
    std::printf("%-9s tick mean %.3f  p99 %.3f  max %.3f ms | computer players mean %.3f  p99 %.3f  max %.3f ms | "
                "allocations per tick %.1f (computer players %.1f) | units %d of %d left, %.0f on their way, %d "
                "platoons, %d computer players thinking\n",
                what, f.tickMean, f.tickP99, f.tickMax, f.aiMean, f.aiP99, f.aiMax, f.tickAllocations, f.aiAllocations,
                f.units, f.unitsAtStart, f.walking, f.platoons, f.thinking);
}

} // namespace

// Arguments: --ticks N times N ticks instead of 3,000 (fewer for a profiler run); --on plays the game with the
// computer players alone, without the game where they are off.
int main(int argc, char** argv)
{
    if (!RunOnDevelopmentData(argv[0]))
        return 1;
    bool both = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--ticks" && i + 1 < argc)
            TimedTicks = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--on")
            both = false;
    }
    // The logic classes, the timed computer player taking the computer player's class id first (the logic classes
    // then leave that id alone), so every side the game makes gets one.
    CClassRegistry& registry = CClassRegistry::Program();
    registry.Register(CClassInfo::For<CTimedAIPlayer>(ClassIds::AIPlayer));
    AddLogicClasses(registry);
    AnyMesh meshes;
    const TServiceInstall<CMeshService> install(&meshes);
    CGame game;
    game.Init();
    const std::string text = LoadDevelopmentTypes("bench_ai", TARNHELVE_DEV_TYPES);
    if (text.empty())
        return 1;
    std::printf("Computer players, %d ticks after %d of warm-up: %d sides of %d units on a %d x %d world; attacks from "
                "tick %d, platoon attacks every %d ticks, general attacks every %d.\n",
                TimedTicks, WarmUpTicks, Sides, UnitsPerSide, MapSize, MapSize, StartAttacks, PlatoonAttackPeriod,
                GeneralAttackPeriod);
    const Figures on = Play(text, true);
    PrintTick("computers", on);
    std::printf("think rows that ran (runs, ms per run, ms per tick):");
    for (int32_t row = 0; row < RowCount; ++row)
    {
        const uint64_t runs = on.clock.runs[static_cast<size_t>(row)];
        if (runs == 0)
            continue;
        const double ms = static_cast<double>(on.clock.rowNanoseconds[static_cast<size_t>(row)]) / 1e6;
        std::printf(" %s %llu %.3f %.4f;", RowNames[row], static_cast<unsigned long long>(runs),
                    ms / static_cast<double>(runs), ms / TimedTicks);
    }
    double rows = 0;
    for (uint64_t ns : on.clock.rowNanoseconds)
        rows += static_cast<double>(ns) / 1e6;
    std::printf("\nthe rows take %.3f ms of the computer players' %.3f ms per tick; the platoons, scripts and the "
                "scheduler the rest\n",
                rows / TimedTicks, on.aiMean);
    const double rest = on.tickMean - on.aiMean;
    std::printf(
        "goal: computer players %.3f ms, at most %.2f x the rest of the tick (%.3f ms) = %.3f ms: %s (%.2f x)\n",
        on.aiMean, GoalRatio, rest, GoalRatio * rest, on.aiMean <= GoalRatio * rest ? "met" : "missed",
        rest > 0 ? on.aiMean / rest : 0.0);
    if (both)
        PrintTick("off", Play(text, false));
    return 0;
}
