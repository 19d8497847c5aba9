// Loading a patch sphere of 128 triangle-equivalents at tessellation level 15 (15 segments a patch edge, 28,800
// triangles): the hashed look-ups of the mesh builder and the vertex keys, next to plain linear searches from the
// first entry as the reference. Both must give the same .msh bytes; the load stops the run when they do not.
// Particle emitters: a 40-curve emitter read from its definition text and from its binary form, next to only reading
// the same bytes from memory.
#include "bench/BenchSupport.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CMeshPointList.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterTextWriter.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "tools/meshtext/MeshGenerators.h"
#include "tools/meshtext/MeshPack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct SphereScene
{
    SphereScene()
    {
        DiscardTraceLog();
        CSWDFileSystem::SetInstance(&noData);
        CMeshCache::SetPreload(0);
        SetLodTessellationLevel(0, 15);
        SetLodTessellationLevel(1, 0);
        SetLodTessellationLevel(2, 0);
        text = WriteAod(MakePatchSphereModel("Sphere.bmp", 16, 5));
    }
    ~SphereScene()
    {
        SetMeshLinearSearch(false);
        ResetLodTessellationLevels();
        CSWDFileSystem::SetInstance(nullptr);
    }

    std::vector<uint8_t> Load(bool linear) const
    {
        SetMeshLinearSearch(linear);
        const PackedMesh mesh = LoadAodText(text, "sphere");
        SetMeshLinearSearch(false);
        if (mesh == nullptr)
        {
            std::fputs("bench_meshload: the sphere does not load\n", stderr);
            std::abort();
        }
        return SaveMsh(*mesh);
    }

    CSWDFileSystem noData;
    NamedTextures textures;
    TServiceInstall<CTextureService> install{&textures};
    std::string text;
};

const std::vector<uint8_t>& Reference(const SphereScene& scene)
{
    static const std::vector<uint8_t> bytes = scene.Load(true);
    return bytes;
}

void Run(benchmark::State& state, bool linear)
{
    const SphereScene scene;
    const std::vector<uint8_t>& reference = Reference(scene);
    for (auto _ : state)
    {
        const std::vector<uint8_t> bytes = scene.Load(linear);
        if (bytes != reference)
        {
            std::fputs("bench_meshload: the hashed look-ups and the linear searches give different meshes\n", stderr);
            std::abort();
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

void LoadPatchSphereHashed(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(LoadPatchSphereHashed)->Unit(benchmark::kMillisecond);

void LoadPatchSphereLinear(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(LoadPatchSphereLinear)->Unit(benchmark::kMillisecond)->Iterations(2);

// Particle emitters: the generated fire with a budget curve, 40 curves in all (21 of the emitter, 19 of the
// particle), read from its definition text and from its binary form, next to only reading the same bytes from memory
// (the text line by line, the binary form word by word).
struct EmiterScene
{
    EmiterScene()
    {
        DiscardTraceLog();
        CSWDFileSystem::SetInstance(&noData);
        CMeshCache::SetPreload(0);
        CParticlesEmiter* fire = LoadEmiterText(MakeEmiterText("fire"), "fire");
        if (fire == nullptr)
            Stop("the fire emitter does not load");
        CEmiterDef& emiter = *fire->emitters[0];
        emiter.budgetType = 1;
        emiter.curves.samples[EmiterBudget].samples.assign(21, 4.0f);
        if (RequiredEmiterSlots(emiter).size() + RequiredParticleSlots(*fire->particles[0]).size() != 40)
            Stop("the emitter does not hold 40 curves");
        text = WriteEmiterText(*fire);
        bytes = SaveEmiterMsh(*fire);
        CMeshCache::Release(fire);
        if (bytes.empty())
            Stop("the emitter does not save");
    }
    ~EmiterScene() { CSWDFileSystem::SetInstance(nullptr); }

    [[noreturn]] static void Stop(const char* why)
    {
        std::fprintf(stderr, "bench_meshload: %s\n", why);
        std::abort();
    }

    CSWDFileSystem noData;
    NamedTextures textures;
    TServiceInstall<CTextureService> install{&textures};
    std::string text;
    std::vector<uint8_t> bytes;
};

// A read stream over a copy of bytes, as the mesh files are read.
template <class Read>
void OverBytes(const void* data, size_t size, uint32_t flags, const Read& read)
{
    auto length = static_cast<int32_t>(size);
    auto* block = new uint8_t[size + 1];
    std::memcpy(block, data, size);
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead | flags);
        read(stream);
    }
    delete[] block;
}

void ParseEmiterText(benchmark::State& state)
{
    const EmiterScene scene;
    for (auto _ : state)
    {
        CParticlesEmiter* mesh = LoadEmiterText(scene.text, "fire");
        if (mesh == nullptr)
            EmiterScene::Stop("the emitter text does not load");
        benchmark::DoNotOptimize(mesh->emitters.data());
        CMeshCache::Release(mesh);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scene.text.size()));
}
BENCHMARK(ParseEmiterText)->Unit(benchmark::kMicrosecond);

void ReadEmiterTextLines(benchmark::State& state)
{
    const EmiterScene scene;
    for (auto _ : state)
    {
        int32_t lines = 0;
        OverBytes(scene.text.data(), scene.text.size(), CStream::ModeText,
                  [&lines](CStream& stream)
                  {
                      char line[4096];
                      while (stream.IsGood() && stream.ReadLine(line, sizeof line).IsGood())
                          ++lines;
                  });
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scene.text.size()));
}
BENCHMARK(ReadEmiterTextLines)->Unit(benchmark::kMicrosecond);

void LoadEmiterBinary(benchmark::State& state)
{
    const EmiterScene scene;
    for (auto _ : state)
    {
        CMesh* mesh = nullptr;
        OverBytes(scene.bytes.data(), scene.bytes.size(), 0,
                  [&mesh](CStream& stream) { mesh = MeshLoadBinary(stream, "fire", -1, nullptr, EmiterMeshTypeWord); });
        if (mesh == nullptr)
            EmiterScene::Stop("the emitter's binary form does not load");
        CMeshCache::Release(mesh);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scene.bytes.size()));
}
BENCHMARK(LoadEmiterBinary)->Unit(benchmark::kMicrosecond);

void ReadEmiterBinaryWords(benchmark::State& state)
{
    const EmiterScene scene;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        OverBytes(scene.bytes.data(), scene.bytes.size(), 0,
                  [&sum](CStream& stream)
                  {
                      uint32_t word = 0;
                      while (stream.ReadUInt(word).IsGood())
                          sum += word;
                  });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scene.bytes.size()));
}
BENCHMARK(ReadEmiterBinaryWords)->Unit(benchmark::kMicrosecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (a patch sphere, a fire emitter)");
