// FindObjectByNetNum over 10,000 registered numbers next to std::unordered_map<int32_t, void*> holding the same
// numbers: look-ups of every number in a shuffled order.
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/CMapObject.h"
#include "objects/NetNumbers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int32_t NumberCount = 10000;

class HostSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return SessionHost; }
};

std::vector<int32_t> ShuffledNumbers()
{
    std::vector<int32_t> numbers(NumberCount);
    for (int32_t i = 0; i < NumberCount; ++i)
        numbers[i] = i + 1;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    return numbers;
}

void FindObjectByNetNumAt10000(benchmark::State& state)
{
    HostSession session;
    TServiceInstall<CNetSession> install(&session);
    InitNetNumTable(NetNumTableBuckets);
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

} // namespace

BENCHMARK(FindObjectByNetNumAt10000);
BENCHMARK(UnorderedMapAt10000);

BENCHMARK_MAIN();
