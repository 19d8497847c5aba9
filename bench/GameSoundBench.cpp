// One game-sound step with 2,000 objects in the audible squares around the listener, one in 40 of them asking for a
// one-shot sound each tick (about what a fight of the skirmish asks), next to a plain walk over the same squares in
// the same order reading the same fields. Figures in microseconds per step.
#include "bench/BenchSupport.h"
#include "bench/OfflineSound.h"
#include "core/CSWDFileSystem.h"
#include "objects/CMapObject.h"
#include "platform/audio/AudioOutput.h"
#include "sound/CSoundSets.h"
#include "sound/CWavePack.h"
#include "sound/DXSound.h"
#include "sound/GameSound.h"
#include "sound/SoundSettings.h"
#include "sound/WavePackFormat.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t Objects = 2000;
constexpr int32_t FlaggedOneIn = 40;
// In cells, on both axes. The fighters' range in Scene and the square bounds in PlainWalk are
// written as plain numbers around it, so moving the listener means changing those too.
constexpr int32_t Listener = 100;

// Linked, active and carrying player bit 1, the same bit that the scene's visibleMask and
// PlainWalk's IsSeenBy ask for.
class Fighter : public CMapObject
{
public:
    Fighter(int32_t cellX, int32_t cellY, CSoundSet* set)
    {
        SetLinked();
        m_flags |= FlagActive;
        m_wPlayerMask = 1;
        // Cell centre in 256ths of a cell: cell 82 gives 82 * 256 + 128 = 21120. The highest cell
        // used, 131, gives 33664, which still fits 16 bits.
        m_ptLoc.SetU(static_cast<uint16_t>(cellX * 256 + 128), static_cast<uint16_t>(cellY * 256 + 128), 0);
        m_pSoundSet = set;
    }
    uint32_t GetClassId() const override { return 0x11; }
};

// Both ears get half volume whatever the position, so working out real gains is no part of the
// measured step.
void FlatGains(float, float, float, float& left, float& right)
{
    left = 0.5f;
    right = 0.5f;
}

struct Scene
{
    // Declared first and so destroyed last, after the sound output.
    CSWDFileSystem files;
    std::unique_ptr<platform::AudioOutputOverride> output;
    std::vector<Fighter*> fighters;
    SGameSoundScene view;

    Scene()
    {
        const std::string folder = benchsupport::OwnFolder() + "/gamesound";
        benchsound::AddToneWave(files, folder, "hit.wav", 0.5);
        SWavePackFile pack;
        pack.group0 = 1;
        SWavePackRecord record;
        record.wave = "hit.wav";
        record.priority = 100;
        pack.records.push_back(record);
        benchsound::WriteBenchFile(folder + "/sounds/hit.wpk", WriteWavePack(pack));
        files.AddFile(folder.c_str(), "sounds\\hit.wpk");
        // Must come before WavePackGet below, which gets only the pack's name and no file system.
        CSWDFileSystem::SetInstance(&files);
        output = benchsound::OpenOfflineSound();
        SoundListenerLevel = 0;
        // 2,000 fighters over the 15 x 15 squares the step walks around the listener at (100, 100).
        for (int32_t i = 0; i < Objects; ++i)
        {
            auto* set = new CGameSoundSet(1);
            set->m_apPacks.push_back(WavePackGet("hit"));
            // Both cells stay within 72 to 131, so the squares run from 18 to 32, seven either
            // side of the listener's 25. For i = 10 the cell is (82, 87) and the square (20, 21).
            const int32_t cellX = 72 + (i * 37) % 60;
            const int32_t cellY = 72 + (i * 53 / 7) % 60;
            auto* fighter = new Fighter(cellX, cellY, set);
            // This reference is the one the destructor gives back.
            fighter->AddRef();
            objectgrid::PutInBucket(fighter, cellX >> 2, cellY >> 2);
            fighters.push_back(fighter);
        }
        view.eyeX = view.lookX = static_cast<float>(Listener);
        view.eyeY = view.lookY = static_cast<float>(Listener);
        view.eyeZ = 12.0f;
        view.rect = CInt4{0, 0, 256, 256};
        view.visibleMask = 1;
        view.earGains = &FlatGains;
    }
    ~Scene()
    {
        // Sound stops first, while the fighters and wave packs still exist. The file system is
        // unhooked last, before the member it points to goes away.
        DXSoundShutdown();
        ResetCellLayersForTests();
        for (Fighter* fighter : fighters)
            fighter->Release();
        ReleaseKeptWavePacks();
        CSWDFileSystem::SetInstance(nullptr);
    }
    // Flags 50 of the 2,000 fighters, starting one further each tick: tick 1 takes 1, 41, 81 and
    // so on, and after 40 ticks each has had one turn.
    void Fight(int32_t tick)
    {
        for (size_t i = static_cast<size_t>(tick % FlaggedOneIn); i < fighters.size(); i += FlaggedOneIn)
            fighters[i]->SetStateFlagsAndTick(0x1);
    }
};

void GameSoundStep(benchmark::State& state)
{
    Scene scene;
    int32_t tick = 0;
    for (auto _ : state)
    {
        // Flagging is timed here and in PlainWalk alike, so it does not tilt the comparison.
        scene.Fight(++tick);
        GameSoundStepScene(&scene.view);
    }
    // Read after the last step, before the scene's destructor shuts the sound down; a final count,
    // not an average.
    state.counters["normal"] = static_cast<double>(DXSoundState().normalSounds.size());
}

void PlainWalk(benchmark::State& state)
{
    Scene scene;
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    int32_t tick = 0;
    for (auto _ : state)
    {
        scene.Fight(++tick);
        GameSoundSquareOrder(Listener / 4, Listener / 4, 17, 32, 17, 32, 30, xs, ys);
        int64_t sum = 0;
        for (size_t i = 0; i < xs.size(); ++i)
        {
            CGridBucket* bucket = GridBucket(xs[i], ys[i]);
            if (bucket == nullptr)
                continue;
            for (CRefObject* entry : *bucket)
            {
                // The cast holds because the scene puts nothing but fighters into the grid.
                auto* object = static_cast<CMapObject*>(entry);
                const CShort3& at = object->GetPosition();
                sum += at.x + at.y + object->IsSeenBy(1) + object->TakeStateFlags() +
                       (object->GetSoundSet() != nullptr ? 1 : 0);
            }
        }
        // Keeps the compiler from dropping the walk, whose sum is otherwise unused.
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(GameSoundStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainWalk)->Unit(benchmark::kMicrosecond);

TARNHELVE_BENCHMARK_MAIN("none: 2,000 objects around the listener with a half-second tone made here");
