// The game-object natives' round trip from a script: GetHitPoints and GetDistanceToObject called from a compiled
// script command on an object, beside the native called from C++ and the same answer worked out in C++. No goal.
#include "objects/CActive.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/support/ModuleFromText.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

using ObjectBenchClock = std::chrono::steady_clock;

// Command 2 answers the hit points of the object it is given; command 3 the distance between the two objects.
const char* const kObjectQueryModule = R"(datasize 12
code
           ret 4
hp:        mov eax, [esp+8]
           push eax
           call native ScriptGameObject.GetHitPoints()
           ret 12
dist:      mov eax, [esp+12]
           push eax
           mov eax, [esp+12]
           push eax
           call native ScriptGameObject.GetDistanceToObject(ScriptGameObject)
           ret 12
command 2 hp
command 3 dist
)";

// Nanoseconds per call of the best of many short runs (the best run is the one least disturbed by a shared machine).
template <class Work>
[[gnu::noinline]] double BestObjectNanoseconds(int32_t calls, Work work)
{
    double best = 1e30;
    for (int run = 0; run < 40; ++run)
    {
        const ObjectBenchClock::time_point start = ObjectBenchClock::now();
        for (int32_t i = 0; i < calls; ++i)
            work(i);
        best =
            std::min(best, std::chrono::duration<double, std::nano>(ObjectBenchClock::now() - start).count() / calls);
    }
    return best;
}

// The distance in cells between two objects' cells: the larger difference plus half the smaller.
[[gnu::noinline]] int32_t CellDistance(const CGeneric& a, const CGeneric& b)
{
    const int32_t dx = std::abs(a.GetPosition().GetCellX() - b.GetPosition().GetCellX());
    const int32_t dy = std::abs(a.GetPosition().GetCellY() - b.GetPosition().GetCellY());
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

bool IsBound(const char* name, const char* parameters)
{
    CNativeTable& table = CNativeTable::Instance();
    const int32_t index = table.Find("ScriptGameObject", name, parameters);
    return index >= 0 && table.Get(index)->thunk != nullptr;
}

} // namespace

void MeasureGameObjectNatives()
{
    RegisterScriptClasses();
    BindScriptNatives();
    CStr problem;
    CCompiledScript* module = testsupport::ModuleFromText(kObjectQueryModule, &problem);
    if (module == nullptr)
    {
        std::printf("bench_script: %s\n", problem.c_str());
        return;
    }
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    auto* first = new CActive();
    auto* second = new CActive();
    const auto a = static_cast<int32_t>(CScriptHandles::Global().HandleOf(first));
    const auto b = static_cast<int32_t>(CScriptHandles::Global().HandleOf(second));
    constexpr int32_t Calls = 25000;
    volatile int32_t sink = 0;

    const double hpScript = BestObjectNanoseconds(Calls, [&](int32_t) { sink = instance->CallCommand2(2, a, 0); });
    const double hpDirect = BestObjectNanoseconds(Calls, [&](int32_t) { sink = first->GetHitPoints(); });
    const double distanceScript =
        BestObjectNanoseconds(Calls, [&](int32_t) { sink = instance->CallCommand2(3, a, b); });
    const double distanceDirect = BestObjectNanoseconds(Calls, [&](int32_t) { sink = CellDistance(*first, *second); });
    (void)sink;
    std::printf("Game-object natives from a script: GetHitPoints %.1f ns (the operation in C++ %.1f ns); "
                "GetDistanceToObject %.1f ns%s (the distance in C++ %.1f ns)\n",
                hpScript, hpDirect, distanceScript,
                IsBound("GetDistanceToObject", "ScriptGameObject") ? "" : " (not bound: the stub)", distanceDirect);
    first->Release();
    second->Release();
    CScriptInstance::Destroy(instance);
    CCompiledScript::Release(module);
}
