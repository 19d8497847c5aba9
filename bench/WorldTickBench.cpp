// The whole world tick at scale: a 256 x 256 world made in memory (flat, scattered rock, 200 buildings, 5,000 trees),
// four sides of N = 500, 1,000 and 2,000 of the skirmish's units (swordsmen and bowmen with their default weapons and
// the default unit script, one unit in 50 a Mage with its magic items), made as the game makes them. Every unit is
// given the skirmish's move order: half of each side across the map to the next side's corner, the other half to the
// middle, so that the sides walk, queue, make way, meet and fight. After a 100-tick warm-up, 3,000 game ticks
// (CGame::Step, the real tick) are timed one by one. Printed per N: mean, p50, p99 and max milliseconds per tick, the
// ticks of the full cell pass (multiples of 19) and of the extra passes (multiples of 21) apart, the world timers CW1
// to CW4 as shares, the counted route searches and the ration's refusals per tick, every cell-grid search and the cells
// it expanded per tick, the allocations per tick, the weapons' per-tick target checks (calls per tick, the share the
// shortcut answers, the cache's hit rate over the object and cell checks run, their share of the mean tick), the share
// of the 33.3 ms budget of 30 ticks a second, and the end-state hash (the same build gives the same hash). The
// reference is the same world with every unit standing idle. With --effects the moving game is played once more with
// 2,000 smokes (about 10 puffs each while they burn) and 500 lasting explosions scattered over the map; printed are its
// figures and the effects' share of the mean tick. With --auras it is played once more with one unit in 20 carrying the
// development types' Banner (an armour and regeneration aura); printed is the share of the world tick the aura items'
// steps (their look rounds) take.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LogicClasses.h"
#include "bench/SkirmishBench.h"
#include "core/CByte3.h"
#include "core/CHashStream.h"
#include "core/CShort3.h"
#include "core/Memory.h"
#include "core/TService.h"
#include "graphics/services/CMeshService.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/C411.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "objects/CExpl.h"
#include "objects/equipment/CWeapon.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/active/ActiveTimers.h"
#include "objects/units/CMoveable.h"
#include "objects/units/RouteRations.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/WorldTimers.h"
#include "world/route/CellPath.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{

using namespace benchskirmish;

constexpr int32_t MapSize = 256;
constexpr int32_t Sides = 4;
constexpr int32_t Buildings = 200;
constexpr int32_t Trees = 5000;
constexpr int32_t Rocks = 400;
constexpr int32_t WarmUpTicks = 100;
constexpr int32_t DefaultTimedTicks = 3000;
// Timed ticks per game (--ticks N: fewer for a profiler run).
int32_t TimedTicks = DefaultTimedTicks;
// The world's start asks for a full redraw of the mini-map, which keeps every tick a full pass until a tick with a
// viewed world serves it. The bench has no view, so it serves the request before the warm-up, as the first tick of a
// game with a view does, and the passes come every 19th and 21st tick as in play. --unviewed leaves the request
// standing, so every tick is a full pass.
bool ServeRedrawRequest = true;
constexpr double BudgetMs = 1000.0 / 30.0;
constexpr uint32_t FullPassPeriod = 19;
constexpr uint32_t ExtraPassPeriod = 21;
// The effects scenario: smokes and explosions over the map, of types of the bench's own: a smoke emits a puff every 4
// ticks that lives 40 (10 alive) through a long full phase; an explosion lasts longer than any game here.
constexpr int32_t EffectSmokes = 2000;
constexpr int32_t EffectExplosions = 500;
constexpr const char* EffectTypes = R"(
category type 5
record "BenchSmoke" size 46 @0 0x80411 @1 "Dev\Unit" @33 2 @37 40 40 40 @40 4 @41 10 @42 1000000 @43 10 @44 2 @45 64
record "BenchBlast" size 36 @0 0x20411 @1 "Dev\Unit" @33 1000000 @34 0 @35 -1
)";
constexpr int32_t EffectTraceTag = 1;
// The volley scenario: shots flying slowly across the map in straight lines (kind 3, a cell in 64 ticks),
// and blasts of radius 3 (12 ticks each) struck anew every 12 ticks at scattered points.
constexpr int32_t VolleyMissiles = 5000;
constexpr int32_t VolleyBlasts = 100;
constexpr int32_t VolleyBlastTicks = 12;
constexpr const char* VolleyTypes = R"(
category type 5
record "BenchShot" size 59 @0 0x10411 @1 "Dev\Unit" @33 3 @34 4 @38 1 0 0 0 0
record "BenchBomb" size 59 @0 0x10411 @1 "Dev\Unit" @33 2 @36 1 @37 3 @38 2 0 0 0 0
)";

struct Figures
{
    double mean = 0;
    double cpuMean = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    double fullPassMean = 0;
    double extraPassMean = 0;
    double otherMean = 0;
    uint64_t timers[4] = {};
    uint64_t hash = 0;
    int32_t objects = 0;
    double searches = 0;
    double refusals = 0;
    double cellSearches = 0;
    double cellsExpanded = 0;
    double allocations = 0;
    int32_t walking = 0;
    // The weapons' per-tick target checks: calls per tick, the share answered by the shortcut, the share of the
    // object and cell checks answered from the cache, and the share of the tick spent in them.
    double targetChecks = 0;
    double shortcutRate = 0;
    double cacheHitRate = 0;
    double targetCheckShare = 0;
    double checksRun = 0;
};

uint64_t SteadyNanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Units on their way (a step or a route under way).
int32_t WalkingUnits(CW& world)
{
    int32_t walking = 0;
    for (int32_t i = 0; i < world.GetGridObjectCount(); ++i)
        if (CGeneric* object = world.GetGridObject(i))
            if (const CMoveable* unit = object->AsMoveable();
                unit != nullptr && (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0)
                ++walking;
    return walking;
}

// A world made in memory has no level file to save against (its save, and so the game's state hash, refuses), so
// the end state is hashed from every object of the grid in order: class, owner, position and hit points.
uint64_t ObjectsHash(CW& world)
{
    uint64_t hash = 0;
    CHashStream stream(hash);
    for (int32_t i = 0; i < world.GetGridObjectCount(); ++i)
    {
        CGeneric* object = world.GetGridObject(i);
        if (object == nullptr)
            continue;
        CShort3 at;
        object->GetWorldPositionOnly(at);
        const CPlayer* owner = object->GetPlayer();
        stream.WriteUInt(object->GetClassId()).WriteInt(owner != nullptr ? owner->GetNumber() : -1);
        stream.WriteShort(at.x).WriteShort(at.y).WriteShort(at.z).WriteUShort(object->GetHitPoints());
    }
    stream.Close();
    return hash;
}

// Milliseconds of processor time this thread has used: on a loaded machine the clock on the wall also counts the
// time other programs held the processor.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// One game: the world, the sides, the objects; moving, or all standing; then the timed ticks.
// Volley counts of the timed ticks: missile steps and blast entries measured.
struct VolleyCounts
{
    double missiles = 0;
    double blastEntries = 0;
};
VolleyCounts g_volley;

int32_t LiveMissiles()
{
    int32_t count = 0;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                     [&](CGeneric* object) { count += dynamic_cast<CMissile*>(object) != nullptr ? 1 : 0; });
    return count;
}

// The flyer scenario: Gyrocopters of the development types beside each side's units, sent with them across the map;
// the flight steps planned and the flyers' route searches turned away, per tick.
constexpr int32_t FlyersTotal = 200;
int32_t g_nFlyersPerSide = 0;
struct FlyerFigures
{
    double flightSteps = 0;
    double flyerRefusals = 0;
};
FlyerFigures g_flyers;

// Every MageEvery-th unit of a side is a Mage (odd places: it walks to the middle with the Bowmen); it fights with its
// blade and carries its magic items, casting nothing unless ordered.
constexpr int32_t MageEvery = 50;

// The aura scenario: every AuraEvery-th unit of a side carries a Banner; the items given and the share of the world
// tick (CW1) their steps took.
constexpr int32_t AuraEvery = 20;
bool g_bAuras = false;
struct AuraFigures
{
    int32_t items = 0;
    double share = 0;
};
AuraFigures g_auras;

Figures Play(const std::string& types, int32_t unitsPerSide, bool ordered, bool effects = false, bool volley = false)
{
    // The game's random streams start from one seed (EnterWorld), so that the same build plays the same game: effects
    // such as flying debris steer by the logged streams.
    CW* world = nullptr;
    const std::vector<CPlayer*> sides =
        EnterWorld(types, MapSize, Sides, world, [](int32_t, int32_t) { return static_cast<uint16_t>(2000); });
    CCellLayers& layers = CellLayers();
    Scatter scatter{12345};
    const auto freeCell = [&scatter](int32_t margin)
    {
        return std::pair{margin + scatter.Next(MapSize - 2 * margin), margin + scatter.Next(MapSize - 2 * margin)};
    };
    int32_t objects = 0;
    const auto hold = [&objects](CGeneric* object)
    {
        if (object != nullptr)
        {
            ++objects;
            object->Release();
        }
    };
    for (int32_t i = 0; i < Rocks; ++i)
    {
        const auto [x, y] = freeCell(4);
        hold(PlaceObject("DevRock", nullptr, x, y));
    }
    for (int32_t i = 0; i < Trees; ++i)
    {
        const auto [x, y] = freeCell(4);
        hold(PlaceObject("DevTree", nullptr, x, y));
    }
    for (int32_t i = 0; i < Buildings; ++i)
    {
        const auto [x, y] = freeCell(8);
        hold(PlaceObject("DevTower", sides[static_cast<size_t>(i % Sides)], x, y));
    }
    // Each side in its own corner; half its units are sent to the next side's corner, the other half to the middle.
    const int32_t corners[Sides][2] = {{40, 40}, {216, 216}, {216, 40}, {40, 216}};
    const char* const kinds[] = {"Swordsman", "Bowman"};
    for (int32_t n = 0; n < Sides; ++n)
    {
        CSelectionList* across = nullptr;
        CSelectionList* middle = nullptr;
        for (int32_t placed = 0, tries = 0; placed < unitsPerSide && tries < 20 * unitsPerSide; ++tries)
        {
            const int32_t x = corners[n][0] - 30 + scatter.Next(60);
            const int32_t y = corners[n][1] - 30 + scatter.Next(60);
            CGeneric* unit = PlaceObject(placed % MageEvery == MageEvery - 1 ? "Mage" : kinds[placed % 2],
                                         sides[static_cast<size_t>(n)], x, y);
            if (unit == nullptr)
                continue;
            if (ordered)
                AppendObjectToList(placed % 2 == 0 ? across : middle, unit);
            auto* bearer = g_bAuras && placed % AuraEvery == 0 ? dynamic_cast<CActive*>(unit) : nullptr;
            if (bearer != nullptr && bearer->AddEquipmentFromType(FindRecordByName("Banner"), 1, 0, 0, 1, nullptr) >= 0)
                ++g_auras.items;
            hold(unit);
            ++placed;
        }
        for (int32_t placed = 0, tries = 0; placed < g_nFlyersPerSide && tries < 20 * g_nFlyersPerSide; ++tries)
        {
            const int32_t x = corners[n][0] - 30 + scatter.Next(60);
            const int32_t y = corners[n][1] - 30 + scatter.Next(60);
            CGeneric* flyer = PlaceObject("Gyrocopter", sides[static_cast<size_t>(n)], x, y);
            if (flyer == nullptr)
                continue;
            if (ordered)
                AppendObjectToList(across, flyer);
            hold(flyer);
            ++placed;
        }
        CPlayer& side = *sides[static_cast<size_t>(n)];
        const int32_t* target = corners[(n + 1) % Sides];
        OrderMove(side, across, target[0], target[1]);
        OrderMove(side, middle, MapSize / 2, MapSize / 2);
    }

    world->RecomputeCellData(0, 0, SettleChange);

    if (effects)
    {
        const int32_t smokeType = FindRecordByName("BenchSmoke");
        const int32_t blastType = FindRecordByName("BenchBlast");
        const auto at = [&](int32_t margin)
        {
            const auto [x, y] = freeCell(margin);
            CShort3 position;
            position.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                          layers.height[CellIndex(x, y)]);
            return position;
        };
        for (int32_t i = 0; i < EffectSmokes; ++i)
        {
            const CShort3 position = at(4);
            auto* smoke = new CSmoke(EffectTraceTag, position);
            if (smoke->InitFromType(smokeType) != 0)
            {
                smoke->SetPosition(position, CByte3(), CMapObject::PositionEnter);
                smoke->RandomizeFromPos();
            }
            hold(smoke);
        }
        for (int32_t i = 0; i < EffectExplosions; ++i)
            hold(CExpl::MakeOfType(blastType, EffectTraceTag, at(4), CByte3(), 0xFFFF));
    }
    const auto strikeBlasts = [&]()
    {
        const int32_t bombType = FindRecordByName("BenchBomb");
        int32_t entries = 0;
        for (int32_t i = 0; i < VolleyBlasts; ++i)
        {
            const auto [x, y] = freeCell(8);
            CShort3 point;
            point.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                       layers.height[CellIndex(x, y)]);
            auto* bomb = new CMissile();
            if (bomb->InitFromType(bombType) != 0)
            {
                bomb->Init(4, nullptr, 0);
                bomb->SetPosition(point, CByte3(), CMapObject::PositionEnter);
                bomb->SetPlayerMask(0xFFFF);
                bomb->SetTarget(point);
                entries += bomb->GetHitListSize();
            }
            bomb->Release();
        }
        return entries;
    };
    if (volley)
    {
        const int32_t shotType = FindRecordByName("BenchShot");
        for (int32_t i = 0; i < VolleyMissiles; ++i)
        {
            const int32_t x = 4 + scatter.Next(MapSize - 72);
            const int32_t y = 4 + scatter.Next(MapSize - 8);
            const auto height = static_cast<uint16_t>(layers.height[CellIndex(x, y)] + 300);
            CShort3 from;
            from.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), height);
            auto* shot = new CMissile();
            if (shot->InitFromType(shotType) != 0)
            {
                shot->Init(96, nullptr, 0);
                shot->SetPosition(from, CByte3(64, 0, 0), CMapObject::PositionEnter);
                shot->SetPlayerMask(0xFFFF);
                CShort3 to = from;
                to.SetU(static_cast<uint16_t>(from.GetUX() + 60 * 256), from.GetUY(), height);
                shot->SetTarget(to);
            }
            shot->Release();
        }
    }
    if (ServeRedrawRequest)
        g_bMiniMapFullRedraw = 0;
    for (int32_t i = 0; i < WarmUpTicks; ++i)
        CGame::Step(0);
    const int32_t walking = WalkingUnits(*world);
    WorldTimers& timers = GetWorldTimers();
    const WorldTimers before = timers;
    std::vector<double> all;
    std::vector<double> fullPass;
    std::vector<double> extraPass;
    std::vector<double> other;
    const uint32_t refusalsBefore = GroundRouteRation().GetRefusals() + FlyerRouteRation().GetRefusals();
    const unsigned long long allocationsBefore = AllocationsOnThisThread();
    int64_t searches = 0;
    const route::SCellSearchTotals cellsBefore = route::GetCellSearchTotals();
    const double cpuBefore = ThreadCpuMs();
    CWeapon::GetCheckCounts() = CWeapon::CheckCounts();
    CWeapon::SetCheckClock(&SteadyNanoseconds);
    int64_t missileSteps = 0;
    int64_t blastEntries = 0;
    const int64_t flightStepsBefore = CMoveable::FlightStepCount();
    const uint32_t flyerRefusalsBefore = FlyerRouteRation().GetRefusals();
    const uint64_t lookRoundBefore = GetActiveTimers().lookRound;
    for (int32_t i = 0; i < TimedTicks; ++i)
    {
        if (volley)
        {
            if (i % VolleyBlastTicks == 0)
                blastEntries += strikeBlasts();
            missileSteps += LiveMissiles();
        }
        const auto start = std::chrono::steady_clock::now();
        CGame::Step(0);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The rations move on before the objects step, so after the step they hold this tick's counted searches.
        searches += GroundRouteRation().GetTickCount() + FlyerRouteRation().GetTickCount();
        all.push_back(ms);
        const uint32_t tick = CGame::GetGameTick();
        (tick % FullPassPeriod == 0 ? fullPass : tick % ExtraPassPeriod == 0 ? extraPass : other).push_back(ms);
    }
    CWeapon::SetCheckClock(nullptr);
    if (const uint64_t world = timers.world1 - before.world1; world > 0)
        g_auras.share = 100.0 * static_cast<double>(GetActiveTimers().lookRound - lookRoundBefore) /
                        static_cast<double>(world);
    g_flyers.flightSteps = static_cast<double>(CMoveable::FlightStepCount() - flightStepsBefore) / TimedTicks;
    g_flyers.flyerRefusals = static_cast<double>(FlyerRouteRation().GetRefusals() - flyerRefusalsBefore) / TimedTicks;
    g_volley.missiles = static_cast<double>(missileSteps) / TimedTicks;
    g_volley.blastEntries = static_cast<double>(blastEntries) / TimedTicks;
    Figures figures;
    figures.cpuMean = (ThreadCpuMs() - cpuBefore) / TimedTicks;
    const CWeapon::CheckCounts checks = CWeapon::GetCheckCounts();
    const auto rate = [](uint64_t part, uint64_t whole)
    {
        return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    };
    figures.targetChecks = static_cast<double>(checks.calls) / TimedTicks;
    figures.shortcutRate = rate(checks.shortcuts, checks.calls);
    figures.cacheHitRate = rate(checks.cacheHits, checks.checks);
    figures.checksRun = static_cast<double>(checks.checks) / TimedTicks;
    figures.walking = walking;
    // Counted before anything of the measurement allocates.
    figures.allocations =
        static_cast<double>(AllocationsOnThisThread() - allocationsBefore) / static_cast<double>(TimedTicks);
    figures.searches = static_cast<double>(searches) / TimedTicks;
    const route::SCellSearchTotals cellsAfter = route::GetCellSearchTotals();
    figures.cellSearches = static_cast<double>(cellsAfter.searches - cellsBefore.searches) / TimedTicks;
    figures.cellsExpanded = static_cast<double>(cellsAfter.cellsExpanded - cellsBefore.cellsExpanded) / TimedTicks;
    figures.refusals =
        static_cast<double>(GroundRouteRation().GetRefusals() + FlyerRouteRation().GetRefusals() - refusalsBefore) /
        TimedTicks;
    figures.timers[0] = timers.world1 - before.world1;
    figures.timers[1] = timers.world2 - before.world2;
    figures.timers[2] = timers.world3 - before.world3;
    figures.timers[3] = timers.world4 - before.world4;
    figures.mean = Mean(all);
    figures.targetCheckShare =
        figures.mean > 0 ? 100.0 * static_cast<double>(checks.nanoseconds) / 1e6 / TimedTicks / figures.mean : 0.0;
    figures.fullPassMean = Mean(fullPass);
    figures.extraPassMean = Mean(extraPass);
    figures.otherMean = Mean(other);
    std::sort(all.begin(), all.end());
    figures.p50 = all[all.size() / 2];
    figures.p99 = all[all.size() * 99 / 100];
    figures.max = all.back();
    figures.hash = ObjectsHash(*world);
    figures.objects = objects;
    CGame::CloseGame();
    ResetCellLayersForTests();
    return figures;
}

void Print(const char* what, int32_t units, const Figures& f)
{
    const double cycles = static_cast<double>(f.timers[0] + f.timers[1] + f.timers[2] + f.timers[3]);
    const auto share = [cycles](uint64_t part)
    {
        return cycles > 0 ? 100.0 * static_cast<double>(part) / cycles : 0;
    };
    std::printf("%-7s N=%4d objects=%5d walking=%4d  mean %.3f (processor %.3f)  p50 %.3f  p99 %.3f  max %.3f ms  | "
                "pass19 %.3f  pass21 %.3f  "
                "other %.3f ms | CW1 %.0f%% CW2 %.0f%% CW3 %.0f%% CW4 %.0f%% | searches %.2f  refused %.2f  "
                "cell searches %.1f  cells expanded %.0f  allocations %.1f per tick | budget: mean %.1f%%  p99 %.1f%% "
                "| target checks %.1f per tick (shortcut %.0f%%, cache hits %.0f%% of %.1f checks, %.1f%% of the tick) "
                "| end-state hash %016llx\n",
                what, units, f.objects, f.walking, f.mean, f.cpuMean, f.p50, f.p99, f.max, f.fullPassMean,
                f.extraPassMean, f.otherMean, share(f.timers[0]), share(f.timers[1]), share(f.timers[2]),
                share(f.timers[3]), f.searches, f.refusals, f.cellSearches, f.cellsExpanded, f.allocations,
                100.0 * f.mean / BudgetMs, 100.0 * f.p99 / BudgetMs, f.targetChecks, f.shortcutRate, f.cacheHitRate,
                f.checksRun, f.targetCheckShare, static_cast<unsigned long long>(f.hash));
}

} // namespace

// Arguments: the unit counts to measure (default 500, 1000 and 2000); --ticks N times N ticks a game instead of 3,000;
// --idle or --moving plays that game alone; --unviewed plays as a world nobody views (see ServeRedrawRequest);
// --effects plays the moving game without and with the effects scenario; --volley without and with the volley
// scenario; --flyers without and with 200 flyers; --auras without and with a Banner in every 20 units.
int main(int argc, char** argv)
{
    // The game's start loads the default types and unit scripts of the data path: the development data, made afresh,
    // so that the figures and the end-state hashes do not depend on what is installed beside the program.
    if (!RunOnDevelopmentData(argv[0]))
        return 1;
    RegisterLogicClasses(CClassRegistry::Program());
    AnyMesh meshes;
    const TServiceInstall<CMeshService> install(&meshes);
    // The game's start loads its default types; the development types replace them.
    CGame game;
    game.Init();
    const std::string text = LoadDevelopmentTypes("bench_world", TARNHELVE_DEV_TYPES);
    if (text.empty())
        return 1;
    std::string error;
    std::vector<int32_t> totals;
    bool moving = true;
    bool idle = true;
    bool effects = false;
    bool volley = false;
    bool flyers = false;
    bool auras = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--ticks" && i + 1 < argc)
            TimedTicks = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--idle")
            moving = false;
        else if (argument == "--moving")
            idle = false;
        else if (argument == "--unviewed")
            ServeRedrawRequest = false;
        else if (argument == "--viewed")
            ServeRedrawRequest = true;
        else if (argument == "--effects")
            effects = true;
        else if (argument == "--volley")
            volley = true;
        else if (argument == "--flyers")
            flyers = true;
        else if (argument == "--auras")
            auras = true;
        else
            totals.push_back(std::max(Sides, std::atoi(argv[i])));
    }
    if (totals.empty())
        totals = {500, 1000, 2000};
    // The effect types join the categories, which come before the research entries.
    std::string effectText = text;
    const size_t research = effectText.find("\nresearch");
    effectText.insert(research == std::string::npos ? effectText.size() : research + 1, EffectTypes);
    const size_t volleyAt = effectText.find("\nresearch");
    effectText.insert(volleyAt == std::string::npos ? effectText.size() : volleyAt + 1, VolleyTypes);
    if (effects && !LoadParTextIntoDatabase(effectText, &error))
    {
        std::fprintf(stderr, "bench_world: the effect types do not load: %s\n", error.c_str());
        return 1;
    }
    std::printf("World tick, %d ticks after %d of warm-up; budget %.1f ms a tick. Searches: route searches counted "
                "by the rations; refused: searches the rations turned away; cell searches: every search of the cell "
                "grid (counted or not) and the cells they took from the heap.\n",
                TimedTicks, WarmUpTicks, BudgetMs);
    for (int32_t total : totals)
    {
        if (auras)
        {
            const Figures plain = Play(text, total / Sides, true);
            g_bAuras = true;
            g_auras = AuraFigures{};
            const Figures withAuras = Play(text, total / Sides, true);
            g_bAuras = false;
            Print("moving", total, plain);
            Print("auras", total, withAuras);
            std::printf("auras: %d Banners (one in %d units); their steps take %.2f%% of the world tick; the mean tick "
                        "is %.3f ms against %.3f without (processor %.3f against %.3f), with %.1f more allocations "
                        "per tick\n",
                        g_auras.items, AuraEvery, g_auras.share, withAuras.mean, plain.mean, withAuras.cpuMean,
                        plain.cpuMean, withAuras.allocations - plain.allocations);
            continue;
        }
        if (flyers)
        {
            const Figures ground = Play(text, total / Sides, true);
            g_nFlyersPerSide = FlyersTotal / Sides;
            const Figures withFlyers = Play(text, total / Sides, true);
            const FlyerFigures figures = g_flyers;
            g_nFlyersPerSide = 0;
            Print("moving", total, ground);
            Print("flyers", total, withFlyers);
            std::printf("flyers: %d flyers, %.1f flight steps and %.2f flyer searches refused per tick; they take "
                        "%.1f%% of the mean tick (%.3f of %.3f ms)\n",
                        FlyersTotal, figures.flightSteps, figures.flyerRefusals,
                        withFlyers.mean > 0 ? 100.0 * (withFlyers.mean - ground.mean) / withFlyers.mean : 0.0,
                        withFlyers.mean - ground.mean, withFlyers.mean);
            continue;
        }
        if (volley)
        {
            const Figures plain = Play(effectText, total / Sides, true);
            const Figures withVolley = Play(effectText, total / Sides, true, false, true);
            Print("moving", total, plain);
            Print("volley", total, withVolley);
            std::printf("volley: %.0f missile steps and %.1f blast entries per tick (%d blasts of radius 3 every %d "
                        "ticks) take %.1f%% of the mean tick (%.3f of %.3f ms)\n",
                        g_volley.missiles, g_volley.blastEntries, VolleyBlasts, VolleyBlastTicks,
                        withVolley.mean > 0 ? 100.0 * (withVolley.mean - plain.mean) / withVolley.mean : 0.0,
                        withVolley.mean - plain.mean, withVolley.mean);
            continue;
        }
        if (effects)
        {
            const Figures plain = Play(effectText, total / Sides, true);
            const Figures withEffects = Play(effectText, total / Sides, true, true);
            Print("moving", total, plain);
            Print("effects", total, withEffects);
            std::printf("effects: %d smokes and %d explosions take %.1f%% of the mean tick (%.3f of %.3f ms) and add "
                        "%.1f allocations per tick\n",
                        EffectSmokes, EffectExplosions,
                        withEffects.mean > 0 ? 100.0 * (withEffects.mean - plain.mean) / withEffects.mean : 0.0,
                        withEffects.mean - plain.mean, withEffects.mean, withEffects.allocations - plain.allocations);
            continue;
        }
        if (moving)
            Print("moving", total, Play(text, total / Sides, true));
        if (idle)
            Print("idle", total, Play(text, total / Sides, false));
    }
    return 0;
}
