// Decoding 1,500 pictures of 640 x 256 (the test animation, encoded with libavcodec and rewritten here) with the
// game's video decoder, next to libavcodec decoding the same pictures on one thread; and each texture converter's
// megapixels per second next to libswscale converting the same planes.
#include "bench/BenchSupport.h"
#include "core/COwnedMemoryStream.h"
#include "sound/mpeg/MpegVideoDecoder.h"
#include "tools/twvenc/AvCodec.h"
#include "tools/twvenc/TwvFormat.h"
#include "tools/twvenc/Yuv.h"

// Times two ways of decoding one MPEG-1 stream, and two ways of turning a decoded picture into
// texture pixels. Streams builds the material once: file feeds CMpegVideoDecoder and m1v feeds
// libavcodec. Converter and Libswscale both take their planes from an SFirstPicture, so they
// convert the same picture, and both pick the target format by a range value from 1 to 5. The
// header below needs C linkage because libswscale is a C library, whose functions would not link
// under C++ names.
extern "C"
{
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int32_t Width = 640;
constexpr int32_t Height = 256;
constexpr int32_t Pictures = 1500;

struct SStreams
{
    std::vector<uint8_t> file;
    std::vector<uint8_t> m1v;
};

// 125 synthesised pictures encoded, the stream repeated to 1,500 pictures.
const SStreams& Streams()
{
    // The lambda runs on the first call and later calls return the same object. The benchmarks
    // reach it before their timed loops, so synthesis and encoding are not measured.
    static const SStreams streams = []
    {
        SStreams s;
        twv::SYuvVideo video = twv::SynthesiseVideo(Width, Height, 125, 3);
        twv::SYuvVideo longer = video;
        longer.pictures.clear();
        // The source runs forwards, then backwards, in six rounds of 250: i = 124 and i = 125 both
        // take picture 124, i = 249 and i = 250 both take picture 0. Neighbours are thus at most
        // one source picture apart, with no jump at the turns.
        for (int32_t i = 0; i < Pictures; ++i)
            longer.pictures.push_back(video.pictures[static_cast<size_t>(i % 250 < 125 ? i % 125 : 124 - i % 125)]);
        std::string problem;
        twv::SEncodeOptions options;
        options.quantiser = 6;
        // The || stops at the first failure, so the rewrite runs only after a successful encode.
        // If either step fails, file ends up empty.
        if (!twv::EncodeMpeg1(longer, options, s.m1v, problem) || !twv::RewriteToTwv(s.m1v, 25 << 16, s.file, problem))
            s.file.clear();
        return s;
    }();
    return streams;
}

void GameDecoder(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Streams().file;
    int32_t pictures = 0;
    for (auto _ : state)
    {
        COwnedMemoryStream* stream = new COwnedMemoryStream(file.data(), file.size());
        stream->OpenRead();
        CMpegVideoDecoder decoder;
        decoder.Open(stream);
        // Counts one pass, not the sum over iterations; the invariant rate below multiplies it by
        // the iteration count itself. With 1,500 pictures, 10 iterations in 5 s give 3,000
        // pictures/s.
        pictures = 0;
        while (decoder.DecodePicture() != 0)
            ++pictures;
        benchmark::DoNotOptimize(decoder.PlaneY());
        decoder.Release();
    }
    state.counters["pictures"] = pictures;
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(GameDecoder)->Unit(benchmark::kMillisecond);

void LibavcodecDecoder(benchmark::State& state)
{
    const std::vector<uint8_t>& m1v = Streams().m1v;
    // Declared outside the loop because its size after the last iteration is the picture count
    // reported below.
    std::vector<twv::SYuvPicture> pictures;
    for (auto _ : state)
    {
        std::string problem;
        twv::DecodeMpeg1(m1v, pictures, problem);
        benchmark::DoNotOptimize(pictures.data());
    }
    state.counters["pictures"] = static_cast<double>(pictures.size());
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(pictures.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(LibavcodecDecoder)->Unit(benchmark::kMillisecond);

// The decoder after its first picture, for the converters.
struct SFirstPicture
{
    CMpegVideoDecoder decoder;
    // Leaves the decoder open on its first picture, so the planes stay readable until the
    // destructor releases it.
    SFirstPicture()
    {
        const std::vector<uint8_t>& file = Streams().file;
        COwnedMemoryStream* stream = new COwnedMemoryStream(file.data(), file.size());
        stream->OpenRead();
        decoder.Open(stream);
        decoder.DecodePicture();
    }
    ~SFirstPicture() { decoder.Release(); }
};

void Converter(benchmark::State& state)
{
    SFirstPicture picture;
    const int32_t format = static_cast<int32_t>(state.range(0));
    // Four bytes per pixel, 655,360 in all, so the 16-bit formats fit as well and use half of it.
    std::vector<uint32_t> texture(static_cast<size_t>(Width) * Height);
    for (auto _ : state)
    {
        picture.decoder.YuvToRgb(format, texture.data(), 0, 0, Width, Height, Width);
        benchmark::DoNotOptimize(texture.data());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(Width * Height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Converter)->DenseRange(1, 5)->ArgName("format");

void Libswscale(benchmark::State& state)
{
    SFirstPicture picture;
    // Entry n - 1 belongs to range value n, so the order here must follow the format numbers: 1
    // gives BGR0, 4 gives RGB444LE.
    static constexpr AVPixelFormat Formats[] = {AV_PIX_FMT_BGR0, AV_PIX_FMT_RGB555LE, AV_PIX_FMT_RGB565LE,
                                                AV_PIX_FMT_RGB444LE, AV_PIX_FMT_RGB0};
    const AVPixelFormat format = Formats[state.range(0) - 1];
    // Source and target sizes are equal, so the picture is converted without being resized.
    SwsContext* context = sws_getContext(Width, Height, AV_PIX_FMT_YUV420P, Width, Height, format, SWS_POINT, nullptr,
                                         nullptr, nullptr);
    if (context == nullptr)
    {
        state.SkipWithError("libswscale cannot convert to this format");
        return;
    }
    std::vector<uint32_t> texture(static_cast<size_t>(Width) * Height);
    const uint8_t* planes[3] = {picture.decoder.PlaneY(), picture.decoder.PlaneCb(), picture.decoder.PlaneCr()};
    const int pitches[3] = {picture.decoder.LumaPitch(), picture.decoder.ChromaPitch(), picture.decoder.ChromaPitch()};
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(texture.data())};
    // The pitch is in bytes: formats 1 and 5 have 4-byte pixels, 640 * 4 = 2,560, and formats 2 to
    // 4 have 2-byte pixels, 1,280.
    const int outPitch[1] = {Width * (state.range(0) == 1 || state.range(0) == 5 ? 4 : 2)};
    for (auto _ : state)
    {
        sws_scale(context, planes, pitches, 0, Height, out, outPitch);
        benchmark::DoNotOptimize(texture.data());
    }
    sws_freeContext(context);
    state.counters["Mpixel/s"] =
        benchmark::Counter(Width * Height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Libswscale)->DenseRange(1, 5)->ArgName("format");

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: 1,500 pictures of a test animation synthesised and encoded in the program");
