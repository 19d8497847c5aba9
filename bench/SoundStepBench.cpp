// The sound layer's step with 64 one-shot sounds and 15 loops that follow moving sources (positioned sounds on the
// offline output, nothing mixed), next to a plain walk over the same lists reading the same positions. Figures in
// microseconds per step.
#include "bench/BenchSupport.h"
#include "bench/OfflineSound.h"
#include "core/CSWDFileSystem.h"
#include "objects/CGeneric.h"
#include "platform/audio/AudioOutput.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/SoundLooped.h"
#include "sound/SoundPlay.h"
#include "sound/WAVESound.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Times two loops over one kind of scene. Building a Scene registers a generated tone, opens the
// offline output and starts one sound per walker, all before timing begins. Both loops then move
// the walkers and go over the sounds, one through DXSoundStep and the other by hand through the
// lists in DXSoundState. That state is global, so a Scene has to shut the sound layer down before
// another is built.
constexpr int32_t NormalSounds = 64;
constexpr int32_t LoopedSounds = 15;
constexpr int32_t Cell = 256;

class Walker : public CGeneric
{
public:
    // Sets the location directly, with no world or cell involved. Coordinates must fit in 16 bits;
    // the scene's grid starts within -2560 to 2304.
    Walker(int32_t x, int32_t y)
    {
        m_ptLoc = CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        m_flags |= FlagActive;
    }
    void Walk(int32_t dx) { m_ptLoc.x = static_cast<int16_t>(m_ptLoc.x + dx); }
};

struct Scene
{
    // Declared before the output, so it is destroyed after it.
    CSWDFileSystem files;
    std::unique_ptr<platform::AudioOutputOverride> output;
    std::vector<Walker*> walkers;
    CWave* wave = nullptr;

    Scene()
    {
        const std::string folder = benchsupport::OwnFolder() + "/soundstep";
        benchsound::AddToneWave(files, folder, "tone.wav", 2.0);
        CSWDFileSystem::SetInstance(&files);
        output = benchsound::OpenOfflineSound();
        StopLoopedSounds();
        wave = WaveGet("tone.wav", 0, 0);
        // Rows of 20, one Cell apart: walker 0 starts at (-2560, -512) and walker 78 at (2048,
        // 256).
        for (int32_t i = 0; i < NormalSounds + LoopedSounds; ++i)
            walkers.push_back(new Walker((i % 20 - 10) * Cell, (i / 20 - 2) * Cell));
        for (int32_t i = 0; i < NormalSounds; ++i)
        {
            SoundPlayParams request;
            request.source = walkers[static_cast<size_t>(i)];
            request.wave = wave;
            request.variant = walkers[static_cast<size_t>(i)];
            SoundPlay(request);
        }
        for (int32_t i = 0; i < LoopedSounds; ++i)
        {
            SoundPlayLoopedParams request;
            // Loops take walkers 64 to 78, so no walker is the source of two sounds.
            request.source = walkers[static_cast<size_t>(NormalSounds + i)];
            request.owner = request.source;
            request.wave = wave;
            request.variant = request.source;
            SoundPlayLooped(request);
        }
    }
    ~Scene()
    {
        // Sounds hold plain pointers to their walkers, so the layer shuts down before the walkers
        // are released.
        DXSoundShutdown();
        for (Walker* walker : walkers)
            walker->Release();
        wave->Release();
        // Clears the global pointer before the files member it refers to is destroyed.
        CSWDFileSystem::SetInstance(nullptr);
    }
    void Move(int32_t tick)
    {
        // Bit 5 flips the direction every 32 ticks, which keeps the drift bounded: ticks 1 to 31
        // move x by -124, ticks 32 to 63 bring it to +4, and the next 32 return it to -124.
        const int32_t dx = (tick & 32) != 0 ? 4 : -4;
        for (Walker* walker : walkers)
        {
            walker->Walk(dx);
            walker->SetStateFlagsAndTick(0x1);
        }
    }
};

void SoundStep(benchmark::State& state)
{
    Scene scene;
    int32_t tick = 0;
    for (auto _ : state)
    {
        // Timed here and in PlainWalk alike, so the cost of moving cancels out when the two
        // figures are compared.
        scene.Move(++tick);
        DXSoundStep();
    }
    // Read after the last step: a count below 64 or 15 shows that the load had shrunk by then.
    state.counters["normal"] = static_cast<double>(DXSoundState().normalSounds.size());
    state.counters["looped"] = static_cast<double>(DXSoundState().loopedSounds.size());
}

void PlainWalk(benchmark::State& state)
{
    Scene scene;
    int32_t tick = 0;
    for (auto _ : state)
    {
        scene.Move(++tick);
        int64_t sum = 0;
        for (const std::vector<WAVESound*>* list : {&DXSoundState().normalSounds, &DXSoundState().loopedSounds})
        {
            for (WAVESound* sound : *list)
            {
                const CShort3& p = sound->m_pSource->GetPosition();
                // Stores the position back into the sound, so the baseline includes memory writes
                // as well as reads.
                sound->m_nX = p.x;
                sound->m_nY = p.y;
                sum += static_cast<int64_t>(p.x) * p.x + static_cast<int64_t>(p.y) * p.y;
            }
        }
        // Keeps the compiler from dropping the sum as unused.
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(SoundStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainWalk)->Unit(benchmark::kMicrosecond);

TARNHELVE_BENCHMARK_MAIN("none: 64 one-shot and 15 looped positioned sounds on a two-second tone made here");
