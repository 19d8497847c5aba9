// FindObjectByNetNum over 10,000 registered numbers next to std::unordered_map<int32_t, void*> holding the same
// numbers: look-ups of every number in a shuffled order. SetPosition moves of 2,000 placed objects (half of them
// single-cell, half 3 x 3 with their grid proxies) each into another bucket, next to moving the same pointers between
// 4,096 std::vectors.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "bench/BenchSupport.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CClassRegistry.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "objects/NetNumbers.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{

// Sets each engine operation beside a standard-container run fed with the same inputs: both
// look-up runs take ShuffledNumbers, both move runs take MovePosition. Setup and teardown stay
// outside the timed loops, and each function builds its state anew because the library may call it
// several times with different iteration counts. The engine runs work through shared state (the
// number table, the current world, the object grid, the installed services), so services go in
// before the objects are made, and the objects are released before the world is deleted.
constexpr int32_t NumberCount = 10000;
constexpr int32_t MovedObjects = 2000;
constexpr int32_t Buckets = CCellLayers::BlockCount;

// FindRecordByName looks these records up by name, and the mesh names must equal those BenchMeshes
// sets, since Get returns null for others.
constexpr const char* kTypes = R"(
category type 5
record "BenchPost" size 33 @0 0x11 @1 "BenchPostMesh" @23 10
record "BenchHall" size 33 @0 0x11 @1 "BenchHallMesh" @23 10
)";

// Two meshes: a single cell and a 3 x 3 block around the object's cell.
class BenchMeshes : public CMeshService
{
public:
    BenchMeshes()
    {
        m_post.m_name = "BenchPostMesh";
        m_hall.m_name = "BenchHallMesh";
        // 0xEEE0 sets three bits in each of three groups of four, nine bits for the nine cells.
        // Every footprint word gets the same value, so the shape does not depend on which one is
        // used.
        for (uint32_t& word : m_hall.m_footprints)
            word = (1u << 30) | (1u << 28) | 0xEEE0;
    }
    CMeshInfo* Get(const char* name, int32_t) override
    {
        CMeshInfo* mesh = name == nullptr         ? nullptr
                          : m_post.m_name == name ? &m_post
                          : m_hall.m_name == name ? &m_hall
                                                  : nullptr;
        if (mesh != nullptr)
            ++mesh->m_refs;
        return mesh;
    }
    // Only counts: the meshes are members and nothing is freed at zero, so this service must
    // outlive the objects that use them.
    int32_t Release(CMeshInfo* mesh) override { return --mesh->m_refs; }

private:
    CMeshInfo m_post;
    CMeshInfo m_hall;
};

// The cell of object i at step k: spread over the map, one bucket further right (and every other step one further
// down) each step.
CShort3 MovePosition(int32_t i, int32_t step)
{
    // Both factors are odd and the result wraps at 256, so objects 256 apart share a cell: 2,000
    // objects stand on 256 cells, seven or eight on each. Object 1 starts at cell (37, 11), goes
    // to (41, 11) at step 1 and to (45, 15) at step 2.
    const int32_t x = (i * 37 + step * 4) & 0xFF;
    const int32_t y = (i * 11 + (step / 2) * 4) & 0xFF;
    CShort3 position;
    position.SetU(CellCentre(x), CellCentre(y), 0);
    return position;
}

// 64 steps of 4 cells are one full turn of 256, so going from step 63 back to 0 still moves x one
// bucket right, while y jumps back by 124 cells.
constexpr int32_t Steps = 64;

class HostSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return SESSION_HOSTING; }
};

std::vector<int32_t> ShuffledNumbers()
{
    std::vector<int32_t> numbers(NumberCount);
    for (int32_t i = 0; i < NumberCount; ++i)
        numbers[i] = i + 1;
    // The fixed seed gives both look-up benchmarks the same order.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    return numbers;
}

void FindObjectByNetNumAt10000(benchmark::State& state)
{
    HostSession session;
    TServiceInstall<CNetSession> install(&session);
    InitNetNumTable(NetNumTableBuckets);
    // The look-ups ask for 1 to 10,000, so numbering has to start afresh on every call.
    ResetNetNumCounter();
    std::vector<CMapObject*> objects;
    for (int32_t i = 0; i < NumberCount; ++i)
    {
        objects.push_back(new CMapObject());
        RegisterNet(objects.back());
    }
    const std::vector<int32_t> numbers = ShuffledNumbers();
    for (auto _ : state)
    {
        for (int32_t number : numbers)
            benchmark::DoNotOptimize(FindObjectByNetNum(number));
    }
    state.counters["look-ups/s"] = benchmark::Counter(NumberCount, benchmark::Counter::kIsIterationInvariantRate);
    // The table is emptied while the objects still exist, so it holds no pointers to released
    // ones.
    ClearNetNumTable();
    for (CMapObject* object : objects)
        object->Release();
}

void UnorderedMapAt10000(benchmark::State& state)
{
    std::unordered_map<int32_t, void*> map;
    for (int32_t i = 0; i < NumberCount; ++i)
        map[i + 1] = &map;
    const std::vector<int32_t> numbers = ShuffledNumbers();
    for (auto _ : state)
    {
        for (int32_t number : numbers)
            benchmark::DoNotOptimize(map.find(number)->second);
    }
    state.counters["look-ups/s"] = benchmark::Counter(NumberCount, benchmark::Counter::kIsIterationInvariantRate);
}

void SetPositionAcrossBuckets(benchmark::State& state)
{
    // The static runs this once per process, however often the benchmark function is called.
    static const bool loaded = []
    {
        RegisterLogicClasses(CClassRegistry::Program());
        LoadParTextIntoDatabase(kTypes);
        return true;
    }();
    (void)loaded;
    BenchMeshes meshes;
    TServiceInstall<CMeshService> install(&meshes);
    auto* world = new CW();
    world->CreateEmpty(256, 256, 0, 0);
    CGame::SetCurrentWorld(world);
    std::vector<CMapObject*> objects;
    for (int32_t i = 0; i < MovedObjects; ++i)
    {
        auto* object = new CMapObject();
        object->InitFromType(FindRecordByName(i % 2 == 0 ? "BenchPost" : "BenchHall"));
        object->SetSingleCell(i % 2 == 0 ? 1 : 0);
        const CShort3 position = MovePosition(i, 0);
        object->CreatePos(position.GetCellX(), position.GetCellY(), 0, 0, 0, 0);
        objects.push_back(object);
    }
    int32_t step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % Steps;
        for (int32_t i = 0; i < MovedObjects; ++i)
            objects[i]->SetPosition(MovePosition(i, step), CByte3(),
                                    CMapObject::PositionEnter | CMapObject::PositionLeave);
    }
    state.counters["moves/s"] = benchmark::Counter(MovedObjects, benchmark::Counter::kIsIterationInvariantRate);
    for (CMapObject* object : objects)
    {
        object->UnregisterNet(0);
        object->Release();
    }
    // The world stops being the current one before it is deleted.
    CGame::SetCurrentWorld(nullptr);
    delete world;
    FreeObjectGrid();
}

void VectorMovesAcrossBuckets(benchmark::State& state)
{
    std::vector<std::vector<void*>> buckets(Buckets);
    std::vector<int32_t> bucketOf(MovedObjects);
    std::vector<void*> objects(MovedObjects);
    const auto bucketAt = [](const CShort3& position)
    {
        // A bucket spans 1,024 position units each way, with 64 buckets to a row; the highest
        // index is 63 * 64 + 63 = 4,095.
        return (position.GetUY() >> 10) * 64 + (position.GetUX() >> 10);
    };
    for (int32_t i = 0; i < MovedObjects; ++i)
    {
        // Each slot's own address serves as a unique pointer, so the search below matches exactly
        // one entry.
        objects[i] = &objects[i];
        bucketOf[i] = bucketAt(MovePosition(i, 0));
        buckets[bucketOf[i]].push_back(objects[i]);
    }
    int32_t step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % Steps;
        for (int32_t i = 0; i < MovedObjects; ++i)
        {
            std::vector<void*>& from = buckets[bucketOf[i]];
            // bucketOf names the bucket that holds the pointer, so the search succeeds; erasing
            // end() would be undefined.
            from.erase(std::find(from.begin(), from.end(), objects[i]));
            bucketOf[i] = bucketAt(MovePosition(i, step));
            buckets[bucketOf[i]].push_back(objects[i]);
        }
    }
    state.counters["moves/s"] = benchmark::Counter(MovedObjects, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Benchmarks run in the order registered, so each reference follows its engine counterpart.
BENCHMARK(SetPositionAcrossBuckets);
BENCHMARK(VectorMovesAcrossBuckets);
BENCHMARK(FindObjectByNetNumAt10000);
BENCHMARK(UnorderedMapAt10000);

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (its own object types)");
