// Saving and loading a graph of 100,000 objects through the object archive, next to zlib level 6 over the same
// body bytes for scale.
#include "bench/BenchSupport.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "tests/core/ArchiveTestClasses.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{

using archivetest::Node;

// Measures the object archive writing and reading one linked graph, with zlib compression of the
// saved bytes as a yardstick. Graph builds the nodes once; Save writes from node 0, whose links
// lead to all the others, and returns the bytes. SaveGraph times that call, while the other two
// benchmarks make it once before timing and use the result as input. BenchFactory supplies the
// objects for a load and owns them until Clear.
constexpr int32_t ObjectCount = 100000;

// A binary tree (depth 17) whose leaves also point back to their grandparents, so a share of the references are
// to objects already written.
std::vector<Node>& Graph()
{
    static std::vector<Node> nodes = []
    {
        // Sized once, since the nodes point at each other inside this storage and growing it would
        // leave those pointers dangling.
        std::vector<Node> made(ObjectCount);
        for (int32_t i = 0; i < ObjectCount; ++i)
        {
            made[i].value = i;
            const int64_t left = 2 * int64_t{i} + 1;
            const int64_t right = left + 1;
            // Node i has children 2i + 1 and 2i + 2. Node 49999 has only 99999 as a child; node
            // 50000 is a leaf whose parent is 24999 and whose first points to 12499.
            made[i].first = left < ObjectCount ? &made[left] : &made[((i - 1) / 2 - 1) / 2];
            made[i].second = right < ObjectCount ? &made[right] : nullptr;
        }
        return made;
    }();
    return nodes;
}

// Makes Nodes and frees them all at the end of a load, without tracking them one by one.
class BenchFactory : public CClassFactory
{
public:
    ~BenchFactory() override { Clear(); }
    CSerializable* CreateObject(uint32_t classId) const override
    {
        if (classId != archivetest::NodeClass)
            return nullptr;
        m_made.push_back(new Node);
        return m_made.back();
    }
    bool IsRegistered(uint32_t classId) const override { return classId == archivetest::NodeClass; }
    // Does nothing because m_made still holds the object, and Clear would delete it a second time.
    void ReleaseObject(CSerializable*) const override {}
    void Clear()
    {
        for (CSerializable* object : m_made)
            delete object;
        m_made.clear();
    }

private:
    // Mutable because CreateObject is const yet must record what it made.
    mutable std::vector<CSerializable*> m_made;
};

std::vector<uint8_t> Save(const BenchFactory& factory)
{
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        // The stream hands back its buffer and size through these pointers. The inner scope
        // destroys the archive before they are read, and the buffer is then freed here.
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeWrite, -1, 4 << 20));
        archive.SetClassFactory(&factory);
        archive.WriteObjectRef(&Graph()[0]);
    }
    std::vector<uint8_t> bytes(buffer, buffer + size);
    delete[] buffer;
    return bytes;
}

void SaveGraph(benchmark::State& state)
{
    BenchFactory factory;
    size_t size = 0;
    for (auto _ : state)
    {
        size = Save(factory).size();
        // Fewer than 12 bytes per object, 1,200,000 in all, counts as a failed save.
        if (size < static_cast<size_t>(ObjectCount) * 12)
        {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["objects/s"] = benchmark::Counter(ObjectCount, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(size);
}

void LoadGraph(benchmark::State& state)
{
    BenchFactory factory;
    const std::vector<uint8_t> bytes = Save(factory);
    for (auto _ : state)
    {
        int32_t size = static_cast<int32_t>(bytes.size());
        // A new copy for each pass, because the stream takes a pointer to a writable buffer and
        // bytes is const. The copying is part of the measured time.
        auto* buffer = new uint8_t[bytes.size()];
        std::memcpy(buffer, bytes.data(), bytes.size());
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeRead));
            archive.SetClassFactory(&factory);
            CSerializable* root = nullptr;
            archive.ReadObjectRef(root);
            if (!root || !archive.IsGood())
                state.SkipWithError("load failed");
        }
        delete[] buffer;
        if (state.error_occurred())
            break;
        // Deleting the loaded objects is kept out of the load time.
        state.PauseTiming();
        factory.Clear();
        state.ResumeTiming();
    }
    state.counters["objects/s"] = benchmark::Counter(ObjectCount, benchmark::Counter::kIsIterationInvariantRate);
}

void Gzip6OfTheBody(benchmark::State& state)
{
    BenchFactory factory;
    const std::vector<uint8_t> bytes = Save(factory);
    std::vector<uint8_t> packed(compressBound(bytes.size()));
    uLongf packedSize = 0;
    for (auto _ : state)
    {
        // compress2 reads this as the capacity and overwrites it with the packed length, so it is
        // set again each time.
        packedSize = packed.size();
        if (compress2(packed.data(), &packedSize, bytes.data(), bytes.size(), 6) != Z_OK)
        {
            state.SkipWithError("compress2 failed");
            break;
        }
    }
    state.counters["objects/s"] = benchmark::Counter(ObjectCount, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(packedSize);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

BENCHMARK(SaveGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(Gzip6OfTheBody)->Unit(benchmark::kMillisecond);
TARNHELVE_BENCHMARK_MAIN("none: everything is made in memory by the benchmark (a graph of 100,000 objects)");
