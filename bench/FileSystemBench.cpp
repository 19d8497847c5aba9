// Mounting 13 archives of 5,000 entries and a loose tree of 20,000 files, and look-ups among 65,000 names beside
// a std::unordered_map over the same keys.

#include "bench/BenchSupport.h"
#include "core/CArchiveWriter.h"
#include "core/CSWDFileSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int kArchives = 13;
constexpr int kEntriesPerArchive = 5000;
constexpr int kLooseFolders = 100;
constexpr int kLoosePerFolder = 200;

// Builds the whole input on disk when it is constructed and deletes it when it is destroyed. The
// benchmarks share one instance, so none of them may change the files or the name list.
struct Data
{
    std::filesystem::path root;
    std::vector<std::string> archiveNames; // virtual names of every archive entry
    std::string dataPath;

    Data()
    {
        // The random number in the folder name keeps two runs at the same time from writing into,
        // or deleting, each other's files.
        root =
            std::filesystem::temp_directory_path() / ("tarnhelve-bench-vfs-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(root / "WDFiles");
        for (int a = 0; a < kArchives; ++a)
        {
            CArchiveWriter archive;
            archive.time = 132000000000000000ULL + static_cast<uint64_t>(a);
            for (int e = 0; e < kEntriesPerArchive; ++e)
            {
                CArchiveWriter::Entry entry;
                // For archive 3 and entry 123 this gives Group3\Sub23\File123.dat. The group
                // number keeps names unique across archives, and the modulo puts 100 entries into
                // each of the 50 sub-folders.
                const std::string name = "Group" + std::to_string(a) + "\\Sub" + std::to_string(e % 50) + "\\File" +
                                         std::to_string(e) + ".dat";
                entry.name = name.c_str();
                // Four bytes an entry keep the archives small. The casts keep the low byte only,
                // so entry 300 starts with 44.
                entry.data = {static_cast<uint8_t>(e), static_cast<uint8_t>(a), 1, 2};
                archive.entries.push_back(std::move(entry));
                archiveNames.push_back(name);
            }
            archive.Write((root / "WDFiles" / ("A" + std::to_string(a) + ".wd")).string().c_str());
        }
        for (int f = 0; f < kLooseFolders; ++f)
        {
            const auto folder = root / "Loose" / ("Folder" + std::to_string(f));
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kLoosePerFolder; ++i)
                std::ofstream(folder / ("Loose" + std::to_string(i) + ".txt")) << "loose file";
        }
        // Two sources joined by a semicolon, each written as root, a bar and a pattern: first the
        // archives, then the loose tree.
        dataPath = root.string() + "|WDFiles/*.wd;" + root.string() + "|Loose/>";
    }
    ~Data()
    {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
};

Data& GetData()
{
    // Built on the first call and removed at program exit. The benchmarks call this before their
    // timed loops, so making the files is not measured.
    static Data data;
    return data;
}

// Lowers A to Z only and leaves other bytes as they are, whatever the locale.
std::string Fold(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

void BM_MountArchivesAndLooseTree(benchmark::State& state)
{
    Data& data = GetData();
    for (auto _ : state)
    {
        // A new file system in each pass makes every mount start from nothing; its destruction is
        // timed too.
        CSWDFileSystem fs;
        fs.AddFiles(data.dataPath.c_str());
        benchmark::DoNotOptimize(fs.GetFileCount());
        // Each archive counts for one file more than its entries: 13 * 5,001 + 20,000 = 85,013.
        // The items reported below leave out those 13.
        if (fs.GetFileCount() != kArchives * (kEntriesPerArchive + 1) + kLooseFolders * kLoosePerFolder)
            state.SkipWithError("unexpected number of files");
    }
    state.SetItemsProcessed(state.iterations() * (kArchives * kEntriesPerArchive + kLooseFolders * kLoosePerFolder));
}
BENCHMARK(BM_MountArchivesAndLooseTree)->Unit(benchmark::kMillisecond);

void BM_MountArchivesOnly(benchmark::State& state)
{
    const std::string dataPath = GetData().root.string() + "|WDFiles/*.wd";
    for (auto _ : state)
    {
        CSWDFileSystem fs;
        fs.AddFiles(dataPath.c_str());
        benchmark::DoNotOptimize(fs.GetFileCount());
    }
    state.SetItemsProcessed(state.iterations() * kArchives * kEntriesPerArchive);
}
BENCHMARK(BM_MountArchivesOnly)->Unit(benchmark::kMillisecond);

// Look-up order: a fixed shuffle of the names, in the case a caller might write them.
std::vector<std::string> LookupKeys()
{
    // Works on a copy, because the shuffle must not reorder the shared list.
    std::vector<std::string> keys = GetData().archiveNames;
    std::mt19937 random(7);
    std::shuffle(keys.begin(), keys.end(), random);
    // Every second key is folded and the others keep their capitals, so look-ups meet both
    // spellings.
    for (size_t i = 0; i < keys.size(); i += 2)
        keys[i] = Fold(keys[i]);
    return keys;
}

void BM_LookupAmong65000Names(benchmark::State& state)
{
    CSWDFileSystem fs;
    fs.AddFiles((GetData().root.string() + "|WDFiles/*.wd").c_str());
    const std::vector<std::string> keys = LookupKeys();
    size_t at = 0;
    CSWDFileInfo info;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fs.Lookup(keys[at].c_str(), info));
        // Wraps to the first key after the last without a division in the timed loop.
        at = at + 1 == keys.size() ? 0 : at + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupAmong65000Names);

void BM_UnorderedMapAmong65000Names(benchmark::State& state)
{
    std::unordered_map<std::string, int> map;
    // The keys are stored folded, so a look-up must fold its key as well. The values are just
    // running numbers from 0.
    for (const std::string& name : GetData().archiveNames)
        map.emplace(Fold(name), static_cast<int>(map.size()));
    // The fixed seed gives the same keys in the same order as the file system's look-up benchmark,
    // which makes the two figures comparable.
    const std::vector<std::string> keys = LookupKeys();
    size_t at = 0;
    for (auto _ : state)
    {
        // The same case-insensitive key the file system folds to.
        benchmark::DoNotOptimize(map.find(Fold(keys[at])));
        at = at + 1 == keys.size() ? 0 : at + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapAmong65000Names);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: its own archives and loose files, written into its folder");
