// The command native round trip: a script orders an active object to move through CommandMove (the command record
// comes from its pool, goes through the object's command entry to its handler and back to the pool), against
// building and releasing a command record in C++ and against a script command that calls no native. Goal: the
// round trip within 3 times the C++ record.
#include "objects/CActive.h"
#include "objects/CCommand.h"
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

namespace
{

using BenchClock = std::chrono::steady_clock;

// Command 2 orders the object it is given to move to (x, 20, 0); command 3 only answers.
const char* const kOrderModule = R"(datasize 12
code
           ret 4
move:      push 0
           push 20
           mov eax, [esp+20]
           push eax
           mov eax, [esp+20]
           push eax
           call native ScriptUnit.CommandMove(int,int,int)
           ret 12
idle:      mov eax, 1
           ret 12
command 2 move
command 3 idle
)";

// Takes every command it is given.
class CTakingObject : public CActive
{
public:
    using CActive::SetCommand;
    int32_t SetCommand(CCommand* command) override
    {
        last = command->m_pos1.x;
        ++taken;
        return 1;
    }

    uint64_t taken = 0;
    uint8_t last = 0;
};

CCompiledScript* BuildOrderModule()
{
    CStr problem;
    CCompiledScript* module = testsupport::ModuleFromText(kOrderModule, &problem);
    if (module == nullptr)
        std::printf("bench_script: %s\n", problem.c_str());
    return module;
}

// Nanoseconds per call of the best of many short runs (the machine may be shared: the best run is the one least
// disturbed). Kept out of line, so that a profile shows each measurement's work apart.
template <class Work>
[[gnu::noinline]] double BestNanoseconds(int32_t calls, Work work)
{
    double best = 1e30;
    for (int run = 0; run < 40; ++run)
    {
        const BenchClock::time_point start = BenchClock::now();
        for (int32_t i = 0; i < calls; ++i)
            work(i);
        best = std::min(best, std::chrono::duration<double, std::nano>(BenchClock::now() - start).count() / calls);
    }
    return best;
}

} // namespace

void MeasureCommandNatives()
{
    RegisterScriptClasses();
    BindScriptNatives();
    CCompiledScript* module = BuildOrderModule();
    if (module == nullptr)
        return;
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    auto* object = new CTakingObject();
    const auto handle = static_cast<int32_t>(CScriptHandles::Global().HandleOf(object));
    constexpr int32_t Calls = 25000;

    const double roundTrip =
        BestNanoseconds(Calls, [&](int32_t i) { instance->CallCommand2(2, handle, 300 + (i & 127)); });
    const double scriptOnly = BestNanoseconds(Calls, [&](int32_t i) { instance->CallCommand2(3, handle, i); });
    const int32_t move = CNativeTable::Instance().Find("ScriptUnit", "CommandMove", "int,int,int");
    const double direct = BestNanoseconds(
        Calls,
        [&](int32_t i)
        {
            uint32_t words[4] = {static_cast<uint32_t>(handle), static_cast<uint32_t>(300 + (i & 127)), 20, 0};
            CNativeTable::Instance().Call({move, words, 4, nullptr});
        });
    CCommand* volatile escaped = nullptr;
    const double record = BestNanoseconds(Calls,
                                          [&](int32_t i)
                                          {
                                              auto* command = new CCommand(7);
                                              command->m_pos1 = CByte3(static_cast<uint8_t>(i), 20, 0);
                                              escaped = command;
                                              escaped->Release();
                                          });
    if (object->taken != 80ULL * Calls || object->last != static_cast<uint8_t>(300 + ((Calls - 1) & 127)))
        std::printf("bench_script: the object took %llu commands, expected %llu\n",
                    static_cast<unsigned long long>(object->taken), 80ULL * Calls);
    std::printf("Command native round trip (script -> CommandMove -> command entry -> back): %.1f ns (the native "
                "called from C++ %.1f ns, a script command without native %.1f ns); CCommand built and released in "
                "C++ %.1f ns; round trip / C++ %.1f (goal 3)\n",
                roundTrip, direct, scriptOnly, record, roundTrip / record);
    object->Release();
    CScriptInstance::Destroy(instance);
    CCompiledScript::Release(module);
}
