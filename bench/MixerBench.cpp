// Ten seconds of the mix as the output pulls it (512 frames at a time at 22050 Hz): 64 positioned mono one-shots,
// 15 panned loops and a stereo stream, next to a plain loop written here that sums the same PCM with the same Q16
// gains into the same 32-bit accumulator and saturates it, without positions, resampling or locks.
#include "bench/BenchSupport.h"
#include "platform/audio/OfflineAudioOutput.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundMixer.h"
#include "tools/soundtext/SoundSynth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace platform;
namespace Flags = SoundBufferFlags;

// Both benchmarks build their own Scene and render the same span of sound from it. The scene opens
// a device on an offline output, fills one buffer per voice with noise, sets volume and position
// or pan, and then asks the mixer for the resulting gains. It keeps those gains with a copy of the
// PCM, so the plain loop needs nothing from the device once the scene stands. Neither benchmark
// rewinds its voices between iterations.
constexpr int32_t Rate = 22050;
constexpr int32_t Seconds = 10;
constexpr int32_t Pull = 512;
constexpr int32_t OneShots = 64;
constexpr int32_t Loops = 15;

// What the plain loop needs of one voice. The gains are Q16, so 65536 leaves a sample unchanged.
struct Voice
{
    std::vector<int16_t> pcm;
    uint16_t channels = 1;
    int32_t left = 0;
    int32_t right = 0;
};

std::vector<int16_t> Noise(uint32_t seed, double seconds, uint16_t channels)
{
    soundtext::SSynthSpec spec;
    spec.shape = soundtext::SSynthSpec::Shape::Noise;
    spec.seed = seed;
    spec.seconds = seconds;
    spec.channels = channels;
    spec.lowPass = 3000.0;
    return soundtext::Synthesise(spec);
}

// The scene: voices and the device that plays them.
struct Scene
{
    OfflineAudioOutput* output = nullptr;
    std::unique_ptr<SoundDevice> device;
    SoundBuffer* primary = nullptr;
    std::vector<SoundBuffer*> buffers;
    std::vector<Voice> voices;

    Scene()
    {
        auto made = std::make_unique<OfflineAudioOutput>();
        output = made.get();
        device = SoundDevice::Open(std::move(made), 0);
        SoundBufferDesc primaryDesc;
        primaryDesc.flags = Flags::Primary | Flags::Ctrl3D;
        primary = device->CreateSoundBuffer(primaryDesc);
        primary->QueryListener()->SetRolloffFactor(2.0f);
        // Indices 0 to 63 are positioned, 64 to 78 panned, and 79 is the stereo stream.
        for (int32_t i = 0; i < OneShots + Loops + 1; ++i)
        {
            Voice voice;
            const bool stream = i == OneShots + Loops;
            voice.channels = stream ? 2 : 1;
            // Mono lengths run from 1 to 2 seconds in quarter steps, so the voices do not all wrap
            // together. The seed differs per voice too.
            voice.pcm = Noise(static_cast<uint32_t>(i + 1), stream ? 3.0 : 1.0 + (i % 5) * 0.25, voice.channels);
            const bool positioned = i < OneShots;
            SoundBufferDesc desc;
            desc.flags = Flags::CtrlVolume | (positioned ? Flags::Ctrl3D : Flags::CtrlPan);
            desc.bytes = static_cast<uint32_t>(voice.pcm.size() * 2);
            desc.format.rate = Rate;
            desc.format.channels = voice.channels;
            SoundBuffer* buffer = device->CreateSoundBuffer(desc);
            void* span = nullptr;
            uint32_t bytes = 0;
            buffer->Lock(0, 0, &span, &bytes, nullptr, nullptr, SoundLockEntireBuffer);
            std::memcpy(span, voice.pcm.data(), bytes);
            buffer->Unlock(span, bytes, nullptr, 0);
            buffer->SetVolume(-300 - 10 * (i % 40));
            if (positioned)
            {
                SoundBuffer* b3 = buffer->Query3D();
                b3->SetMinDistance(2.0f);
                b3->SetMaxDistance(60.0f);
                b3->Set3DPosition(static_cast<float>(i % 9) - 4.0f, 0.0f, 1.0f + static_cast<float>(i % 13));
                // Gives back the reference taken by Query3D; the one from CreateSoundBuffer is
                // released in the destructor.
                b3->Release();
            }
            else
                buffer->SetPan((i % 7 - 3) * 500);
            {
                // The gains are read only after volume, position and pan are set, since the plain
                // loop keeps these figures for good. The block ends the lock before Play.
                const std::lock_guard hold(device->GetMixer()->Lock());
                const SoundMixer::Gains gains = device->GetMixer()->ComputeGains(*buffer);
                voice.left = gains.left;
                voice.right = gains.right;
            }
            buffer->Play(true);
            buffers.push_back(buffer);
            voices.push_back(std::move(voice));
        }
    }
    ~Scene()
    {
        // This body runs before the members are destroyed, so the buffers go while the device
        // still exists.
        for (SoundBuffer* buffer : buffers)
            buffer->Release();
        primary->Release();
    }
};

void Mixer(benchmark::State& state)
{
    Scene scene;
    std::vector<int16_t> out(static_cast<size_t>(Pull) * 2);
    for (auto _ : state)
    {
        // 220,500 frames do not divide by 512: the loop makes 431 pulls and renders 220,672
        // frames.
        for (int32_t done = 0; done < Rate * Seconds; done += Pull)
        {
            scene.device->GetMixer()->Mix(out.data(), Pull);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["voices"] = static_cast<double>(scene.voices.size());
}

void PlainLoop(benchmark::State& state)
{
    Scene scene;
    std::vector<size_t> positions(scene.voices.size(), 0);
    std::vector<int32_t> acc(static_cast<size_t>(SoundMixer::BlockFrames) * 2);
    std::vector<int16_t> out(static_cast<size_t>(Pull) * 2);
    for (auto _ : state)
    {
        for (int32_t done = 0; done < Rate * Seconds; done += Pull)
        {
            // Pull must be a multiple of BlockFrames, since whole blocks are written and a last
            // partial one would run past the end of out.
            for (int32_t block = 0; block < Pull; block += SoundMixer::BlockFrames)
            {
                std::fill(acc.begin(), acc.end(), 0);
                for (size_t v = 0; v < scene.voices.size(); ++v)
                {
                    const Voice& voice = scene.voices[v];
                    const size_t frames = voice.pcm.size() / voice.channels;
                    size_t at = positions[v];
                    for (int32_t i = 0; i < SoundMixer::BlockFrames; ++i)
                    {
                        const int32_t l = voice.pcm[at * voice.channels];
                        // For mono the added offset is 0 and both sides read the same sample; for
                        // stereo it is 1, the second sample of the pair.
                        const int32_t r = voice.pcm[at * voice.channels + voice.channels - 1];
                        // With a gain of 32768 a sample of 10000 adds 5000. Up to a gain of 65536
                        // the product still fits 32 bits.
                        acc[i * 2] += (l * voice.left) >> 16;
                        acc[i * 2 + 1] += (r * voice.right) >> 16;
                        if (++at == frames)
                            at = 0;
                    }
                    positions[v] = at;
                }
                // Saturating only after the last voice keeps the sum intact: 30000 + 20000 - 25000
                // gives 25000, where clamping after each voice would give 7767.
                for (int32_t i = 0; i < SoundMixer::BlockFrames * 2; ++i)
                    out[block * 2 + i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}

BENCHMARK(Mixer)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: 80 voices of synthesised noise made in the program");
