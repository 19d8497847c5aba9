// The world tick's sight work, apart: 1,000 units of four sides spread over a 256 x 256 map on rolling ground, each
// running its sight pass (range 6 buckets), the end of the visibility period for all of them, and a search for the
// objects around each unit sorted by hit points.
#include "app/state/GameFlowValues.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWorld.h"
#include "objects/CMoveable.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

constexpr int32_t Units = 1000;
constexpr int32_t Sides = 4;

constexpr const char* kTypes = R"(
category type 5
record "SightWalker" size 135 @0 0x300111 @1 "SightMesh" @23 100 @60 6 @109 "Anim"
record "Anim" size 1
)";

// Four sides of their own (no game table), each the enemy of the others.
struct Side
{
    explicit Side(int32_t number)
    {
        gamePlayer.m_iff = static_cast<uint16_t>(1u << number);
        gamePlayer.m_alliance = gamePlayer.m_iff;
        gamePlayer.m_enemy = static_cast<uint16_t>(0xF & ~gamePlayer.m_iff);
        player = new CPlayer();
        player->SetGamePlayer(&gamePlayer);
    }
    ~Side() { player->Release(); }

    CGamePlayer gamePlayer;
    CPlayer* player = nullptr;
};

class Scene
{
public:
    Scene()
    {
        g_nDayLengthPercent = 0;
        g_nDayPhase = 128;
        for (int32_t n = 0; n < Sides; ++n)
            m_sides.push_back(std::make_unique<Side>(n));
        for (int32_t i = 0; i < Units; ++i)
        {
            auto* unit = new CMoveable();
            unit->InitFromType(FindRecordByName("SightWalker"));
            unit->SetPlayer(m_sides[static_cast<size_t>(i % Sides)]->player);
            const int32_t cell = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % (240 * 240));
            unit->CreatePos(8 + cell % 240, 8 + cell / 240, 0, 0, 0, 0);
            unit->SetHitPoints(static_cast<uint16_t>(1 + i % 100));
            m_units.push_back(m_world.Hold(unit));
        }
    }
    ~Scene() { CActive::ClearFound(); }

    std::vector<CMoveable*> m_units;

private:
    // The sides outlive the units, which the world releases.
    std::vector<std::unique_ptr<Side>> m_sides;
    benchworld::RollingWorld m_world{kTypes, "SightMesh"};
};

// Every unit's sight pass, then the period's end (so that each pass looks again).
void SightPassOf1000(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        for (CMoveable* unit : scene.m_units)
            unit->UpdateSight();
        state.PauseTiming();
        for (CMoveable* unit : scene.m_units)
            unit->UpdateSeenMasks(0);
        state.ResumeTiming();
    }
    state.counters["passes/s"] = benchmark::Counter(Units, benchmark::Counter::kIsIterationInvariantRate);
}

void SeenMasksOf1000(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        for (CMoveable* unit : scene.m_units)
            unit->UpdateSeenMasks(0);
    }
    state.counters["objects/s"] = benchmark::Counter(Units, benchmark::Counter::kIsIterationInvariantRate);
}

// With everything seen: each unit looks for the enemies within 3 buckets and sorts them by hit points.
void FindAndSortAround1000(benchmark::State& state)
{
    Scene scene;
    for (CMoveable* unit : scene.m_units)
        unit->AddSeenBy(0xF);
    for (auto _ : state)
    {
        for (CMoveable* unit : scene.m_units)
        {
            unit->FindObjectsNearSelf(0x1F, 0x1, 3);
            CActive::SetFoundKeys(0);
            CActive::SortFoundAscending();
            benchmark::DoNotOptimize(CActive::GetFoundCount());
        }
    }
    state.counters["searches/s"] = benchmark::Counter(Units, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(SightPassOf1000)->Unit(benchmark::kMillisecond);
BENCHMARK(SeenMasksOf1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindAndSortAround1000)->Unit(benchmark::kMillisecond);
TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (its own object types)");
