// The particle step on the generated fire held at a budget of 1500 particles (the oldest replaced, 200 births a
// step, so the list stays full), as particles stepped per second, next to a plain loop over arrays of the same
// fields doing the same work per step: age and end every particle, and give the new ones their life, blends and
// factors from the same curve look-ups.
#include "bench/BenchSupport.h"
#include "core/CSWDFileSystem.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/EmiterDefs.h"
#include "tools/meshtext/EmiterGenerators.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// Both benchmarks build their own FireScene, which edits the loaded emitter in place, so
// CParticles and the arrays of PlainLoop work from the same definition. Each runs 50 steps before
// timing starts, since steps on a nearly empty list are cheap; at 200 births a step, the eighth is
// the first that can reach 1500. The reported rate counts particles, not steps.
constexpr int32_t Budget = 1500;
constexpr float BirthsPerStep = 200.0f;

struct FireScene
{
    FireScene()
    {
        DiscardTraceLog();
        InitMathTables();
        CSWDFileSystem::SetInstance(&noData);
        CMeshCache::SetPreload(0);
        fire = LoadEmiterText(MakeEmiterText("fire"), "fire");
        if (fire == nullptr)
        {
            std::fputs("bench_particles: the fire does not load\n", stderr);
            std::abort();
        }
        CEmiterDef& e = *fire->emitters[0];
        e.budgetType = 2;
        // One sample replaces the whole curve, so the budget stays the same at every step.
        e.curves.samples[EmiterBudget].samples.assign(1, static_cast<float>(Budget));
        e.curves.samples[EmiterCountMin].samples.assign(1, BirthsPerStep);
        e.linkedMinMax[0] = 1;
        fire->pairs[0]->loopMode = CPairParticleEmiter::LoopEndless;
        SeedGameRandom(1);
    }
    // The fire goes back to the mesh cache while the file system is still installed; the installed
    // pointer is cleared before noData, a member, is destroyed.
    ~FireScene()
    {
        CMeshCache::Release(fire);
        CSWDFileSystem::SetInstance(nullptr);
    }

    CSWDFileSystem noData;
    CParticlesEmiter* fire = nullptr;
};

void StepFire(benchmark::State& state)
{
    FireScene scene;
    // Declared after the scene, so it is destroyed first, while the fire it was set up from still
    // exists.
    CParticles particles;
    particles.SetupFromMesh(nullptr, scene.fire);
    for (int32_t i = 0; i < 50; ++i)
        particles.Step();
    int64_t stepped = 0;
    for (auto _ : state)
    {
        ParticlesSimulatedCount() = 0;
        particles.Step();
        stepped += ParticlesSimulatedCount();
    }
    state.SetItemsProcessed(stepped);
    state.counters["particles"] = static_cast<double>(particles.GetEntries()[0].particleCount);
}
BENCHMARK(StepFire)->Unit(benchmark::kMicrosecond);

// The same fields as arrays, oldest first, and the same work per step.
void PlainLoop(benchmark::State& state)
{
    FireScene scene;
    const CEmiterDef& e = *scene.fire->emitters[0];
    const CParticleDef& p = *scene.fire->particles[0];
    const auto curve = [&e](int32_t slot, int32_t t)
    {
        return SampleAtStep(e.curves.samples[slot], e.curves.sampleFlags[slot], t);
    };
    // Index i is one particle in all the arrays, with eight blends from i * 8 (particle 3 has 24
    // to 31). Survivors keep their order and births go to the end, so the front is the oldest.
    std::vector<int16_t> age;
    std::vector<int16_t> life;
    std::vector<float> blend;
    std::vector<float> speed;
    std::vector<float> size;
    const auto random01 = [] { return static_cast<float>(GraphRand2() % 1000) * (1.0f / 999.0f); };
    int32_t t = 0;
    const auto step = [&]() -> int64_t
    {
        // kept never passes i, so survivors move forward without overwriting a particle still to
        // be read. With ages 4 and 2 and lives 4 and 9, the first reaches 5 and ends, the second
        // reaches 3 and moves to index 0.
        size_t kept = 0;
        const size_t count = age.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (++age[i] > life[i])
                continue;
            age[kept] = age[i];
            life[kept] = life[i];
            for (int32_t k = 0; k < 8; ++k)
                blend[kept * 8 + k] = blend[i * 8 + k];
            speed[kept] = speed[i];
            size[kept] = size[i];
            ++kept;
        }
        age.resize(kept);
        life.resize(kept);
        blend.resize(kept * 8);
        speed.resize(kept);
        size.resize(kept);
        const auto births = static_cast<int32_t>(curve(EmiterCountMin, t));
        // The oldest that the births replace go in one move.
        const auto budget = static_cast<size_t>(curve(EmiterBudget, t));
        // With 1400 particles and 200 births, 100 go and the births bring the list to 1500. The
        // comparison comes first because the unsigned difference would wrap below the budget; min
        // limits the drop to the list when births alone exceed it.
        const size_t excess = age.size() + static_cast<size_t>(births) > budget
                                  ? std::min(age.size(), age.size() + static_cast<size_t>(births) - budget)
                                  : 0;
        const auto drop = static_cast<std::ptrdiff_t>(excess);
        age.erase(age.begin(), age.begin() + drop);
        life.erase(life.begin(), life.begin() + drop);
        blend.erase(blend.begin(), blend.begin() + drop * 8);
        speed.erase(speed.begin(), speed.begin() + drop);
        size.erase(size.begin(), size.begin() + drop);
        for (int32_t b = 0; b < births; ++b)
        {
            // The Max curve is a span added to Min, not an upper bound: 0.5 and 1 give 0.5 to 1.5.
            const float f = curve(EmiterTimeMulMin, t) + random01() * curve(EmiterTimeMulMax, t);
            // The cast drops the fraction: 0.75 * (15 * 1.5) = 16.875 gives a life of 16.
            life.push_back(static_cast<int16_t>(f * (scene.fire->gameRate * p.time)));
            age.push_back(0);
            for (int32_t k = 0; k < 8; ++k)
                blend.push_back(random01());
            speed.push_back(curve(EmiterSpeedMulMin, t) + random01() * curve(EmiterSpeedMulMax, t));
            size.push_back(curve(EmiterSizeMulMin, t) + random01() * curve(EmiterSizeMulMax, t));
        }
        t = t < 40 ? t + 1 : 0;
        // The size before any ended or were replaced: the particles aged in this step, without the
        // new ones.
        return static_cast<int64_t>(count);
    };
    for (int32_t i = 0; i < 50; ++i)
        step();
    int64_t stepped = 0;
    for (auto _ : state)
        stepped += step();
    state.SetItemsProcessed(stepped);
    state.counters["particles"] = static_cast<double>(age.size());
}
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (the generated fire)");
