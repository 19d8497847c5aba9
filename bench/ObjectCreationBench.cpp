// Objects created and released through CreateGameObject of a pooled class (explosions), next to plain C++ doing the
// same work: allocate, three mesh look-ups and one sound-set look-up by name in std::unordered_map, free. The game
// objects find their meshes in a mesh cache of the same kind, so that both sides pay the same for the look-ups and
// the figure is the object model's own.
#include "app/state/LogicClasses.h"
#include "bench/BenchSupport.h"
#include "core/TService.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "tools/partext/ParText.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{

constexpr const char* kTypes = R"(
category type 5
record "BenchBlast" size 36 @0 0x20411 @1 "Dev\Unit" @2 "Dev\Stone" @3 "Dev\Tree"
)";

// Names hash as std::string does, without copying them.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

// A mesh cache of one thread: records by name in an unordered map, counted.
class BenchMeshes : public CMeshService
{
public:
    BenchMeshes()
    {
        for (const char* name : {"Dev\\Unit", "Dev\\Stone", "Dev\\Tree"})
            m_meshes[name].m_name = name;
    }
    CMeshInfo* Get(const char* name, int32_t) override
    {
        if (name == nullptr)
            return nullptr;
        const auto found = m_meshes.find(std::string_view(name));
        if (found == m_meshes.end())
            return nullptr;
        ++found->second.m_refs;
        return &found->second;
    }
    int32_t Release(CMeshInfo* mesh) override { return --mesh->m_refs; }

private:
    std::unordered_map<std::string, CMeshInfo, NameHash, std::equal_to<>> m_meshes;
};

int32_t BlastType()
{
    static const int32_t type = []
    {
        RegisterLogicClasses(CClassRegistry::Program());
        LoadParTextIntoDatabase(kTypes);
        return FindRecordByName("BenchBlast");
    }();
    return type;
}

void CreateAndReleasePooled(benchmark::State& state)
{
    const int32_t type = BlastType();
    BenchMeshes meshes;
    TServiceInstall<CMeshService> install(&meshes);
    for (auto _ : state)
    {
        CGeneric* object = CreateGameObject(type, nullptr, 1, 0);
        if (object == nullptr)
        {
            state.SkipWithError("creation failed");
            break;
        }
        object->Release();
    }
    state.counters["objects/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: an object of the same size with four counted resources found by name.
struct PlainResource
{
    int32_t refs = 0;
};

struct PlainObject
{
    PlainResource* meshes[3] = {};
    PlainResource* sounds = nullptr;
    uint8_t rest[120] = {};
};

void PlainCppReference(benchmark::State& state)
{
    std::unordered_map<std::string, PlainResource> meshes{{"Dev\\Unit", {}}, {"Dev\\Stone", {}}, {"Dev\\Tree", {}}};
    std::unordered_map<std::string, PlainResource> sounds{{"BenchBlast", {}}};
    const char* names[3] = {"Dev\\Unit", "Dev\\Stone", "Dev\\Tree"};
    for (auto _ : state)
    {
        auto object = std::make_unique<PlainObject>();
        for (int i = 0; i < 3; ++i)
        {
            object->meshes[i] = &meshes.find(names[i])->second;
            ++object->meshes[i]->refs;
        }
        object->sounds = &sounds.find("BenchBlast")->second;
        ++object->sounds->refs;
        benchmark::DoNotOptimize(object.get());
        for (PlainResource* mesh : object->meshes)
            --mesh->refs;
        --object->sounds->refs;
    }
    state.counters["objects/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(CreateAndReleasePooled);
BENCHMARK(PlainCppReference);
TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (its own object types)");
