// Loading an Ogg Vorbis wave (three seconds of filtered mono noise at 22050 Hz, encoded here) as the wave loader
// does it, decoded whole into its RIFF image and parsed, next to a bare ov_read loop over the same bytes in memory.
// Figures only: the decoder's own time is most of both.
#include "bench/BenchSupport.h"
#include "sound/CWave.h"
#include "sound/OggToWave.h"
#include "tools/soundtext/SoundSynth.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// The wave is synthesised and encoded on the first call and kept in a function-local static, so
// both benchmarks read the same bytes. Each calls this before its timing loop, which keeps the
// encoding out of the figures.
const std::vector<uint8_t>& OggFile()
{
    static const std::vector<uint8_t> file = []
    {
        soundtext::SSynthSpec spec;
        spec.shape = soundtext::SSynthSpec::Shape::Noise;
        spec.seconds = 3.0;
        spec.lowPass = 300.0;
        return soundtext::EncodeOggVorbis(soundtext::Synthesise(spec), 22050, 1);
    }();
    return file;
}

void LoadAsWave(benchmark::State& state)
{
    const std::vector<uint8_t>& file = OggFile();
    for (auto _ : state)
    {
        std::vector<uint8_t> image;
        OggBytesToWave(file.data(), file.size(), image);
        SWaveImage wave;
        ParseRiffWave(image.data(), image.size(), false, wave);
        benchmark::DoNotOptimize(wave.samples.data());
    }
    // This is the encoded size, not the size of the decoded samples.
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

// A read cursor over bytes it does not own. Read and Seek keep at between 0 and size, so size - at
// cannot wrap below zero.
struct Memory
{
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

// Has the shape of fread but returns bytes, which equals the item count when the item size is 1,
// as vorbisfile asks. With 10 bytes left, a request for 4096 gives 10 and the next gives 0, the
// end of the data.
size_t Read(void* to, size_t size, size_t count, void* source)
{
    auto* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->size - m->at);
    std::memcpy(to, m->bytes + m->at, n);
    m->at += n;
    return n;
}

// A target outside the data returns -1 and leaves the cursor where it was; the position just past
// the last byte is allowed. With 1000 bytes, offset -100 from the end gives 900, and offset 1 from
// the end is refused.
int Seek(void* source, ogg_int64_t offset, int origin)
{
    auto* m = static_cast<Memory*>(source);
    const int64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? static_cast<int64_t>(m->at)
                                              : static_cast<int64_t>(m->size);
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(m->size))
        return -1;
    m->at = static_cast<size_t>(to);
    return 0;
}

long Tell(void* source)
{
    return static_cast<long>(static_cast<Memory*>(source)->at);
}

void BareOvRead(benchmark::State& state)
{
    const std::vector<uint8_t>& file = OggFile();
    // Three seconds of 16-bit mono at 22050 Hz are about 132,300 bytes, well inside this
    // 1,048,576-byte buffer. It is allocated once, outside the timing.
    std::vector<char> pcm(1 << 20);
    for (auto _ : state)
    {
        Memory memory{file.data(), file.size(), 0};
        OggVorbis_File vf;
        // The close callback is null because the source is a local struct with nothing to close.
        ov_open_callbacks(&memory, &vf, nullptr, 0, ov_callbacks{&Read, &Seek, nullptr, &Tell});
        int section = 0;
        size_t total = 0;
        for (;;)
        {
            // The last arguments ask for little-endian, 16-bit, signed samples. One call returns
            // only part of the stream, so each result is appended after the previous one.
            const long got = ov_read(&vf, pcm.data() + total, static_cast<int>(pcm.size() - total), 0, 2, 1, &section);
            // Zero is the end of the stream and a negative value an error; both end the loop.
            if (got <= 0)
                break;
            total += static_cast<size_t>(got);
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(LoadAsWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BareOvRead)->Unit(benchmark::kMillisecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: three seconds of noise encoded in the program");
