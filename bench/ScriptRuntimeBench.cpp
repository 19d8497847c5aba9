// The runtime around the script interpreter.
//
// Calls: a script loop that calls a native 1,000 times, with no arguments and with six, beside a C++ loop calling
// through a function table in the same run. The counters give ns per round trip (script -> native -> script) and
// the extra ns per argument word. Goal: below 40 ns + 2 ns per word.
//
// Instances: one step of an instance that sleeps (a countdown) and of one whose state function runs and answers 0,
// beside a C++ virtual call per object in the same run. Goals: below 5 ns and below 150 ns.
//
// Loading: a synthetic module of 1 MiB code with 50,000 relocations, read from memory, checked, mapped, bound and
// relocated, beside memcpy of the same bytes. Goal: at least 200 MB/s.
#include "bench/BenchSupport.h"
#include "core/CMemoryStream.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CModuleImage.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptBridge.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CX86Cpu.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/script/runtime/BodyStreams.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t CallsPerRun = 1000;

uint32_t CountCall(const CNativeCall& call)
{
    return static_cast<uint32_t>(call.count);
}

// A sandbox with two natives (no arguments, six) and a module whose commands 2 and 3 call them in a loop.
struct CallRig
{
    CGuestMemory memory{0x02000000};
    CX86Cpu cpu{memory};
    CNativeTable natives;
    CScriptBridge bridge{cpu, natives, CScriptBridge::DefaultBudget};
    CCompiledScriptBody body;
    CModuleImage image;

    CallRig()
    {
        for (int32_t arity : {0, 6})
        {
            CNativeEntry entry;
            entry.className = "Bench";
            entry.name = "Count" + std::to_string(arity);
            entry.arity = arity;
            natives.Register(entry);
            natives.Bind(natives.GetCount() - 1, &CountCall, arity);
        }
        const std::string loop = std::to_string(CallsPerRun);
        const std::string text = "datasize 8\ncode\n    nop\n"
                                 "none: mov ecx, " +
                                 loop +
                                 "\n"
                                 "n0:   push ecx\n"
                                 "      call native 0\n"
                                 "      pop ecx\n"
                                 "      dec ecx\n"
                                 "      jnz n0\n"
                                 "      ret 4\n"
                                 "six:  mov ecx, " +
                                 loop +
                                 "\n"
                                 "s0:   push ecx\n"
                                 "      push 6\n      push 5\n      push 4\n      push 3\n      push 2\n      push 1\n"
                                 "      call native 1\n"
                                 "      pop ecx\n"
                                 "      dec ecx\n"
                                 "      jnz s0\n"
                                 "      ret 4\n"
                                 "command 2 none\ncommand 3 six\n";
        CStr problem;
        if (!CKasAssembler().Assemble(text, "bench", body, &problem) ||
            !image.Map(memory, body, natives.GetCount(), &problem))
        {
            std::fprintf(stderr, "bench_script_runtime: %s\n", problem.c_str());
            std::exit(1);
        }
    }
};

CallRig& Rig()
{
    static CallRig rig;
    return rig;
}

void ScriptCallsNative(benchmark::State& state)
{
    CallRig& rig = Rig();
    const uint32_t entry = rig.body.GetCommands()[state.range(0) == 0 ? 2 : 3].code;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.bridge.Call(entry, 0));
    if (rig.bridge.LastCallFailed())
        state.SkipWithError("the script call failed");
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * CallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ScriptCallsNative)->Arg(0)->Arg(6)->Unit(benchmark::kMicrosecond);

// The same number of calls from C++ through a table of function pointers, with the same argument words.
using TableFunction = uint32_t (*)(const uint32_t* words, int32_t count);
uint32_t SumWords(const uint32_t* words, int32_t count)
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += words[i];
    return sum;
}
TableFunction volatile g_table[2] = {&SumWords, &SumWords};

void HostCallsThroughTable(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    uint32_t words[6] = {1, 2, 3, 4, 5, 6};
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int32_t i = 0; i < CallsPerRun; ++i)
        {
            benchmark::DoNotOptimize(words);
            sum += g_table[count == 0 ? 0 : 1](words, count);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * CallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(HostCallsThroughTable)->Arg(0)->Arg(6);

// The file bytes of the synthetic module: NOPs with a relocation field every 20 bytes, alternately a data address
// and a native call.
const std::vector<uint8_t>& ModuleFile()
{
    static const std::vector<uint8_t> bytes = []
    {
        constexpr int32_t CodeSize = 1 << 20;
        constexpr int32_t Relocations = 50000;
        CCompiledScriptBody body;
        body.SetDataSize(64);
        body.GetDataBlock().SetSize(65536);
        body.GetCode().SetSize(CodeSize);
        std::memset(body.GetCode().GetData(), 0x90, CodeSize);
        body.GetDataRelocations().SetSize(Relocations / 2);
        body.GetNativeCalls().SetSize(Relocations / 2);
        for (int32_t i = 0; i < Relocations / 2; ++i)
        {
            body.GetDataRelocations()[i] = static_cast<uint32_t>(40 * i);
            body.GetNativeCalls()[i] = {static_cast<uint32_t>(40 * i + 20), static_cast<uint32_t>(i % 2484)};
        }
        body.GetStates().SetSize(1);
        return WriteBodyBytes(body);
    }();
    return bytes;
}

void LoadModule(benchmark::State& state)
{
    if (GetScriptClassCount() == 0)
        RegisterScriptClasses();
    const std::vector<uint8_t>& file = ModuleFile();
    std::vector<uint8_t> copy(file);
    for (auto _ : state)
    {
        uint8_t* block = copy.data();
        int32_t size = static_cast<int32_t>(copy.size());
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        CStr problem;
        CCompiledScript* module = CCompiledScript::ReadModule(stream, &problem);
        if (module == nullptr)
        {
            state.SkipWithError(problem.c_str());
            break;
        }
        module->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(LoadModule)->Unit(benchmark::kMillisecond);

void CopyModuleBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& file = ModuleFile();
    std::vector<uint8_t> copy(file.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(CopyModuleBytes);

// An instance of a module whose state 0 answers 0, so that it runs on every step.
CScriptInstance* StepInstance()
{
    static CScriptInstance* instance = []() -> CScriptInstance*
    {
        if (GetScriptClassCount() == 0)
            RegisterScriptClasses();
        CCompiledScriptBody body;
        if (!CKasAssembler().Assemble("datasize 8\ncode\ns0: xor eax, eax\n    ret 4\nstate 0 s0\n", "bench", body,
                                      nullptr))
            return nullptr;
        std::vector<uint8_t> bytes = WriteBodyBytes(body);
        uint8_t* block = bytes.data();
        int32_t size = static_cast<int32_t>(bytes.size());
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        CCompiledScript* module = CCompiledScript::ReadModule(stream);
        CScriptInstance* created = CScriptInstance::Create(module, nullptr);
        CCompiledScript::Release(module);
        return created;
    }();
    return instance;
}

void InstanceStep(benchmark::State& state)
{
    CScriptInstance* instance = StepInstance();
    if (instance == nullptr)
    {
        state.SkipWithError("no instance");
        return;
    }
    const bool sleeping = state.range(0) != 0;
    instance->SetScriptSleep(0);
    for (auto _ : state)
    {
        if (sleeping)
            instance->SetScriptSleep(1 << 30);
        for (int32_t i = 0; i < CallsPerRun; ++i)
            benchmark::DoNotOptimize(instance->Step());
    }
    state.counters["ns per step"] = benchmark::Counter(static_cast<double>(state.iterations()) * CallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(sleeping ? "sleeping" : "awake");
}
BENCHMARK(InstanceStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

struct StepObject
{
    virtual ~StepObject() = default;
    virtual int32_t Step() = 0;
};

struct CountingObject : StepObject
{
    int32_t steps = 0;
    int32_t Step() override { return ++steps & 0; }
};

void VirtualStepPerObject(benchmark::State& state)
{
    std::vector<std::unique_ptr<StepObject>> objects;
    for (int32_t i = 0; i < CallsPerRun; ++i)
        objects.push_back(std::make_unique<CountingObject>());
    for (auto _ : state)
    {
        for (const auto& object : objects)
            benchmark::DoNotOptimize(object->Step());
    }
    state.counters["ns per call"] = benchmark::Counter(static_cast<double>(state.iterations()) * CallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(VirtualStepPerObject)->Unit(benchmark::kMicrosecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (modules from their text form)");
