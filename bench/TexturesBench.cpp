// MB/s of pixels loading a 256 x 256 texture file with 9 mip levels through the game's file system and uploading it
// to the device, for 0x8888 pixel words and for the same picture as a JPEG block; next to memcpy of the same pixel
// bytes and a bare decode of the same JPEG data, and the bare read of the file's bytes (the floor of any load). Runs on
// the offscreen device of OffscreenGlBench.
#include "bench/BenchSupport.h"
#include "bench/OffscreenGlBench.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/OptionalLibraries.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/resources/TextureFile.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "platform/JpegLibrary.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int32_t Side = 256;
constexpr int32_t Levels = 9;

struct Context
{
    Context()
    {
        fs.SetOutputFolder(gl.Folder().string().c_str());
        CSWDFileSystem::SetInstance(&fs);
        BindJpegLibrary();
        ready = gl.Start();

        // A smooth picture with some detail, as textures are.
        std::vector<uint32_t> top(Side * Side);
        for (int32_t y = 0; y < Side; ++y)
        {
            for (int32_t x = 0; x < Side; ++x)
                top[static_cast<size_t>(y * Side + x)] = 0xFF000000u | static_cast<uint32_t>(x) |
                                                         static_cast<uint32_t>(y) << 8 |
                                                         static_cast<uint32_t>((x * y / 64) & 0xFF) << 16;
        }
        TexWriterFile file;
        TexWriterImage image;
        image.width = Side;
        image.height = Side;
        image.levels = Levels;
        image.flags = 0x200;
        image.pixels = BuildMipChain(top.data(), Side, Side, Levels);
        chain = image.pixels;
        file.images = {image};
        std::string error;
        SaveTexFile("Textures\\Bench.tex", file, error);
        image.levels = 1;
        image.format = CTextureFrame::FormatJpeg;
        image.jpegQuality = 90;
        image.pixels = top;
        file.images = {image};
        const std::vector<uint8_t> jpegFile = WriteTexFile(file, error);
        jpegReady = !jpegFile.empty();
        if (jpegReady)
        {
            SaveTexFile("Textures\\BenchJpeg.tex", file, error);
            // The JPEG data follows the header, the format, the two size words and its byte count.
            jpeg.assign(jpegFile.begin() + 28, jpegFile.end());
        }
    }
    ~Context()
    {
        gl.Stop();
        CSWDFileSystem::SetInstance(nullptr);
    }

    OffscreenGlBench gl{"textures"};
    CSWDFileSystem fs;
    std::vector<uint32_t> chain;
    std::vector<uint8_t> jpeg;
    bool ready = false;
    bool jpegReady = false;
};

Context& TheContext()
{
    static Context context;
    return context;
}

// Reads the file and makes its device texture; the bytes of pixels it carried.
int64_t LoadAndUpload(const char* name)
{
    CTexture texture;
    TextureFileInfo info;
    if (TextureReadFile(texture, name, info, 1024, 0) == 0)
        return 0;
    CTextureFrame* frame = texture.GetFrame(0);
    frame->m_requestedDetail = CTextureFrame::FullDetail;
    GraphCreateTexture(frame);
    GraphReleaseTexture(frame);
    return frame->m_pixelCount * 4;
}

void BM_TexLoadUpload(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += LoadAndUpload("Textures\\Bench.tex");
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TexLoadUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MemcpyPixels(benchmark::State& state)
{
    Context& context = TheContext();
    std::vector<uint32_t> target(context.chain.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), context.chain.data(), context.chain.size() * 4);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(context.chain.size()) * 4);
}
BENCHMARK(BM_MemcpyPixels)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The least a load of the file can cost: opening it through the game's file system and reading its bytes (the
// kernel's copy out of the page cache) into a buffer kept between runs; no parsing, no upload.
void BM_TexFileReadOnly(benchmark::State& state)
{
    TheContext();
    std::vector<uint8_t> buffer;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        CSWDFile file("Textures\\Bench.tex", CStream::ModeRead);
        const int32_t length = file.GetLength();
        if (length <= 0)
        {
            state.SkipWithError("no texture file");
            return;
        }
        buffer.resize(static_cast<size_t>(length));
        file.read(buffer.data(), length);
        benchmark::DoNotOptimize(buffer.data());
        bytes += length;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TexFileReadOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JpegBlockLoadUpload(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready || !context.jpegReady)
    {
        state.SkipWithError("no OpenGL device or no JPEG library");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += LoadAndUpload("Textures\\BenchJpeg.tex");
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_JpegBlockLoadUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareJpegRead(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.jpegReady)
    {
        state.SkipWithError("no JPEG library");
        return;
    }
    for (auto _ : state)
    {
        platform::JpegImage image;
        platform::JpegRead(context.jpeg.data(), context.jpeg.size(), platform::JpegPixelOrder::Rgb, image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Side * Side * 4);
}
BENCHMARK(BM_BareJpegRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: its own texture files, written into its folder");
