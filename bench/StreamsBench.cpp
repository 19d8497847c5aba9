// Compressed file streams against plain zlib on the same 64 MiB: writing at level 6 and reading back.
#include "core/CFileStream.h"
#include "core/TraceLog.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

// 67,108,864 bytes, exactly 16,384 pieces of 4,096. The stream loops move whole pieces without a
// check for a shorter last one, so the size must stay a multiple of Piece.
constexpr size_t DataSize = 64u << 20;
constexpr int32_t Piece = 4096;

// Saved-game-like bytes: small integers, repeated names and some noise.
const std::vector<uint8_t>& Data()
{
    // Built once, at the first call, and shared by reference afterwards. The generator starts from
    // a fixed seed, so every run packs the same bytes and the figures can be compared.
    static const std::vector<uint8_t> data = []
    {
        std::vector<uint8_t> bytes;
        bytes.reserve(DataSize);
        std::mt19937 rng(7);
        static const char* names[] = {"Warrior", "Archer", "Tower", "Grove", "Mana", "Gold", "Wall", "Knight"};
        while (bytes.size() < DataSize)
        {
            uint32_t r = rng();
            const char* name = names[r % 8];
            bytes.insert(bytes.end(), name, name + std::strlen(name));
            // The low three bits of r choose the name and the bits above them the number, so one
            // draw serves both: r = 8013 gives index 5, "Gold", and 1001 % 1000 = 1.
            uint32_t value = (r >> 3) % 1000;
            // Low byte first: 999 is stored as E7 03 00 00.
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
            bytes.push_back(static_cast<uint8_t>(rng()));
        }
        // The last record usually runs past the target, so the surplus is cut to get the exact
        // size.
        bytes.resize(DataSize);
        return bytes;
    }();
    return data;
}

std::string FilePath()
{
    return (std::filesystem::temp_directory_path() / "tarnhelve-bench-streams.z").string();
}

void WriteStream()
{
    const auto& data = Data();
    CFileStream out(FilePath().c_str(), CStream::WriteCompressed);
    for (size_t done = 0; done < data.size(); done += Piece)
        out.write(data.data() + done, Piece);
    // The one check on the whole write, and Close is timed along with the pieces. A failure is
    // only reported; the benchmark carries on.
    if (out.Close() != 1)
        std::fprintf(stderr, "stream write failed\n");
}

void StreamWrite(benchmark::State& state)
{
    for (auto _ : state)
        WriteStream();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DataSize));
}

void StreamRead(benchmark::State& state)
{
    // Written once before the timed loop, so that only reading is measured and the benchmark also
    // works when StreamWrite was not selected.
    WriteStream();
    std::vector<uint8_t> back(Piece);
    for (auto _ : state)
    {
        CFileStream in(FilePath().c_str(), CStream::ReadCompressed);
        for (size_t done = 0; done < DataSize; done += Piece)
            in.read(back.data(), Piece);
        // The buffer is reused for every piece and ends up holding the last one, so it is compared
        // with the final 4,096 bytes of the data. Earlier pieces are covered only by the stream's
        // own state.
        if (!in.IsGood() || std::memcmp(back.data(), Data().data() + DataSize - Piece, Piece) != 0)
            state.SkipWithError("read back differs");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DataSize));
    std::filesystem::remove(FilePath());
}

void ZlibCompress(benchmark::State& state)
{
    const auto& data = Data();
    // compressBound is zlib's upper limit for the packed size, so compress2 cannot run out of
    // room.
    std::vector<uint8_t> packed(compressBound(DataSize));
    for (auto _ : state)
    {
        // In and out value: zlib reads the buffer's capacity from it and leaves the packed size
        // there, so it has to be set anew for each call.
        uLongf size = packed.size();
        compress2(packed.data(), &size, data.data(), DataSize, 6);
        benchmark::DoNotOptimize(size);
    }
    // Counts unpacked bytes, as the stream benchmarks do, so the rates can be set side by side
    // whatever the packing ratio.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DataSize));
}

void ZlibUncompress(benchmark::State& state)
{
    const auto& data = Data();
    std::vector<uint8_t> packed(compressBound(DataSize));
    uLongf packedSize = packed.size();
    // Packed once outside the timed loop; packedSize then holds the true length, which uncompress
    // needs instead of the buffer's capacity.
    compress2(packed.data(), &packedSize, data.data(), DataSize, 6);
    std::vector<uint8_t> back(DataSize);
    for (auto _ : state)
    {
        uLongf size = DataSize;
        uncompress(back.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DataSize));
}

} // namespace

BENCHMARK(StreamWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ZlibCompress)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StreamRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    DiscardTraceLog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
