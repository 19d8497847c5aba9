// Loading a patch sphere of 128 triangle-equivalents at tessellation level 15 (15 segments a patch edge, 28,800
// triangles): the hashed look-ups of the mesh builder and the vertex keys, next to plain linear searches from the
// first entry as the reference. Both must give the same .msh bytes; the load stops the run when they do not.
#include "bench/BenchSupport.h"
#include "core/CSWDFileSystem.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CMeshPointList.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "tools/meshtext/MeshGenerators.h"
#include "tools/meshtext/MeshPack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (a patch sphere)");
