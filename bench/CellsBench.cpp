// The cell look-ups GetObjectInCell and GetUnitInCell over 2,000 placed objects (1,000 buildings, 1,000 units, one
// per cell), each asked at every object's cell, next to a plain loop that reads the same cell words and bucket
// arrays and compares the cells. FollowGround of 1,000 units on rolling ground next to computing the same five
// bilinear samples (centre and four probes) alone.
#include "bench/BenchSupport.h"
#include "bench/BenchWorld.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CParamDatabase.h"
#include "objects/CellLookups.h"
#include "objects/GroundFollowing.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/snapshot/CObjectRefList.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t Placed = 2000;
constexpr int32_t Followers = 1000;

constexpr const char* kTypes = R"(
category type 5
record "BenchHall" size 125 @0 0x10111 @1 "BenchMesh" @23 10
record "BenchWalker" size 135 @0 0x300111 @1 "BenchMesh" @23 10 @31 1 @109 "Anim"
record "Anim" size 1
)";

// The cell of object i: distinct cells spread over the whole map inside a border of two cells (7919 is prime, so
// the steps visit every inner cell once before repeating).
void CellOf(int32_t i, int32_t& x, int32_t& y)
{
    constexpr int32_t Inner = CCellLayers::Size - 4;
    const int32_t cell = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % (Inner * Inner));
    x = 2 + cell % Inner;
    y = 2 + cell / Inner;
}

class Map
{
public:
    Map()
    {
        CCellLayers& layers = CellLayers();
        for (int32_t i = 0; i < Placed; ++i)
        {
            CMapObject* object = i % 2 == 0 ? new CMapObject() : new CMoveable();
            object->InitFromType(FindRecordByName(i % 2 == 0 ? "BenchHall" : "BenchWalker"));
            int32_t x = 0;
            int32_t y = 0;
            CellOf(i, x, y);
            object->CreatePos(x, y, 0, 0, 0, 0);
            uint32_t& word = layers.cellWord[CellIndex(x, y)];
            word = WithCellOccupancy(word, 0, 1);
            m_objects.push_back(m_world.Hold(object));
        }
    }

    std::vector<CMapObject*> m_objects;

private:
    // One single-cell mesh whose ground extents reach 96 around the centre.
    benchworld::RollingWorld m_world{kTypes, "BenchMesh", 96};
};

void GetObjectInCellAt2000(benchmark::State& state)
{
    Map map;
    CRefPtr<CMapObject> found;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < Placed; ++i)
        {
            int32_t x = 0;
            int32_t y = 0;
            CellOf(i, x, y);
            benchmark::DoNotOptimize(GetObjectInCell(x, y, 0, found, nullptr));
        }
    }
    state.counters["look-ups/s"] = benchmark::Counter(Placed, benchmark::Counter::kIsIterationInvariantRate);
}

void GetUnitInCellAt2000(benchmark::State& state)
{
    Map map;
    CRefPtr<CMapObject> found;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < Placed; ++i)
        {
            int32_t x = 0;
            int32_t y = 0;
            CellOf(i, x, y);
            benchmark::DoNotOptimize(GetUnitInCell(x, y, 0, found));
        }
    }
    state.counters["look-ups/s"] = benchmark::Counter(Placed, benchmark::Counter::kIsIterationInvariantRate);
}

// The cell word's occupancy, then the bucket walked in order, comparing each entry's cell.
void PlainCellLoopAt2000(benchmark::State& state)
{
    Map map;
    const CCellLayers& layers = CellLayers();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < Placed; ++i)
        {
            int32_t x = 0;
            int32_t y = 0;
            CellOf(i, x, y);
            const CGridBucket* bucket = GridBucket(x >> 2, y >> 2);
            if (CellOccupancy(layers.cellWord[CellIndex(x, y)], 0) == 0 || bucket == nullptr)
                continue;
            const CRefObject* hit = nullptr;
            for (int32_t k = 0; k < bucket->GetSize() && hit == nullptr; ++k)
            {
                CRefObject* entry = (*bucket)[k];
                if (entry == nullptr)
                    continue;
                const auto* object = static_cast<const CMapObject*>(static_cast<CGeneric*>(entry)->GetMainObject());
                const CShort3& p = object->GetPosition();
                if (p.GetCellX() == x && p.GetCellY() == y)
                    hit = object;
            }
            benchmark::DoNotOptimize(hit);
        }
    }
    state.counters["look-ups/s"] = benchmark::Counter(Placed, benchmark::Counter::kIsIterationInvariantRate);
}

void FollowGroundOf1000(benchmark::State& state)
{
    Map map;
    std::vector<CMapObject*> units;
    for (int32_t i = 1; i < Placed; i += 2)
        units.push_back(map.m_objects[i]);
    for (auto _ : state)
    {
        for (CMapObject* unit : units)
        {
            CShort3 position = unit->GetPosition();
            CByte3 direction = unit->GetDirection();
            benchmark::DoNotOptimize(FollowGround(*unit, position, direction, 0, 0));
            benchmark::DoNotOptimize(direction);
        }
    }
    state.counters["units/s"] = benchmark::Counter(Followers, benchmark::Counter::kIsIterationInvariantRate);
}

// The five bilinear ground samples of each unit (its position and the four corners 96 away), nothing else.
void FiveSamplesOf1000(benchmark::State& state)
{
    Map map;
    std::vector<CShort3> positions;
    for (int32_t i = 1; i < Placed; i += 2)
        positions.push_back(map.m_objects[i]->GetPosition());
    constexpr int32_t dx[5] = {0, -96, 96, 96, -96};
    constexpr int32_t dy[5] = {0, -96, 96, -96, 96};
    for (auto _ : state)
    {
        for (const CShort3& position : positions)
        {
            int32_t sum = 0;
            for (int32_t k = 0; k < 5; ++k)
            {
                CShort3 probe;
                probe.SetU(static_cast<uint16_t>(position.GetUX() + dx[k]),
                           static_cast<uint16_t>(position.GetUY() + dy[k]), 0);
                sum += SnapToGround(probe);
            }
            benchmark::DoNotOptimize(sum);
        }
    }
    state.counters["units/s"] = benchmark::Counter(Followers, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(GetObjectInCellAt2000);
BENCHMARK(GetUnitInCellAt2000);
BENCHMARK(PlainCellLoopAt2000);
BENCHMARK(FollowGroundOf1000);
BENCHMARK(FiveSamplesOf1000);

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (its own object types)");
