// Decoding 120 seconds of a 192 kbit/s stereo Layer II track (a tune synthesised and encoded here) to memory with
// the game's decoder, next to the system's libmpg123 decoding the same bytes (skipped when it is missing).
#include "bench/BenchSupport.h"
#include "sound/mpeg/WaveStream.h"
#include "tools/mpegenc/LayerTwoEncoder.h"
#include "tools/mpegenc/ReferenceDecoder.h"
#include "tools/mpegenc/TuneSynth.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Runs two decoders over one encoded track to compare their times. The track is built on the first
// call, kept for the rest of the run and handed out by reference, so both benchmarks read
// identical bytes. Each fetches it before its timed loop, which keeps synthesis and encoding out
// of the figures.
const std::vector<uint8_t>& TrackFile()
{
    static const std::vector<uint8_t> file = []
    {
        const std::vector<int16_t> tune = mpegenc::SynthesiseTune(5, "battle", 120.0, 44100);
        mpegenc::SEncodeOptions options;
        options.bitRate = 192000;
        std::vector<uint8_t> out;
        std::string problem;
        // The length is passed in sample pairs, half the number of interleaved values.
        mpegenc::EncodeLayerTwo(tune.data(), tune.size() / 2, 44100, 2, options, out, problem);
        return out;
    }();
    return file;
}

void GameDecoder(benchmark::State& state)
{
    const std::vector<uint8_t>& file = TrackFile();
    std::vector<int16_t> pairs;
    int32_t rate = 0;
    for (auto _ : state)
    {
        DecodeLayerTwoBytes(file.data(), file.size(), pairs, rate);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = static_cast<double>(pairs.size() / 2);
}
BENCHMARK(GameDecoder)->Unit(benchmark::kMillisecond);

void ReferenceDecoder(benchmark::State& state)
{
    mpegenc::SReferenceDecoder reference;
    // Checked before TrackFile is called, so a skipped run does not build the track itself.
    if (!reference.Usable())
    {
        state.SkipWithError("libmpg123 is not installed");
        return;
    }
    const std::vector<uint8_t>& file = TrackFile();
    std::vector<int16_t> samples;
    for (auto _ : state)
    {
        int channels = 0;
        samples = reference.Decode(file, channels);
        benchmark::DoNotOptimize(samples.data());
    }
    // Halved because the track is stereo; the channel count from the decoder is not consulted.
    state.counters["frames"] = static_cast<double>(samples.size() / 2);
}
BENCHMARK(ReferenceDecoder)->Unit(benchmark::kMillisecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: two minutes of a tune synthesised and encoded in the program");
