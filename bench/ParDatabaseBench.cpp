// Loading a parameter database of 5,000 records of 150 fields (indexes, layouts and links included) next to reading
// and inflating the same file alone; record look-ups by name next to std::unordered_map on the same names.
#include "bench/BenchSupport.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "tools/partext/ParText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// Data() builds the file once and installs a file system that knows it; the database load and the
// plain read then both find it by its GUID. LoadDatabase empties the shared CParamDatabase before
// every timed load, while FindRecordByNameAt5000 loads it before its timing starts and so needs no
// earlier benchmark. UnorderedMapAt5000 uses no file: it shares the names and their shuffled
// order, which keeps the two look-up figures comparable.
constexpr int32_t Categories = 50;
constexpr int32_t RecordsPerCategory = 100;
constexpr int32_t Fields = 150;
// A moveable class of its own: every record gets the links of CGeneric, CActive and CMoveable.
constexpr uint32_t BenchClass = ClassIds::Moveable | 0x40000000;

// The file, its links, the look-up order and the map all take their names from here: record 7 of
// category 3 is 3 * 100 + 7, BenchRecord307.
std::string RecordName(int32_t i)
{
    return "BenchRecord" + std::to_string(i);
}

// The database: every link names another record, a few fields hold mesh names, the rest are numbers.
CParFile MakeFile()
{
    CParFile file;
    file.hasGuid = true;
    file.guid.data1 = 0xBE4C0001;
    // A fixed seed, and remainders instead of a standard distribution, whose results differ
    // between libraries: the same database comes out on every run.
    std::mt19937 random(7);
    const int32_t records = Categories * RecordsPerCategory;
    file.categories.SetSize(Categories, -1, 1);
    for (int32_t c = 0; c < Categories; ++c)
    {
        CParCategory& category = file.categories[c];
        // Race and type repeat together every six categories, so the 50 share six pairs: category
        // 7 gets race 1 and type 2, as category 1 does.
        category.SetRace(c % 3);
        category.SetType(1 + c % 6);
        for (int32_t r = 0; r < RecordsPerCategory; ++r)
        {
            CParRecord& record = category.AddRecord();
            record.SetName(RecordName(c * RecordsPerCategory + r).c_str());
            record.SetFieldCount(Fields);
            record.SetInt(0, static_cast<int32_t>(BenchClass));
            for (int32_t f = 1; f < Fields; ++f)
                record.SetInt(f, static_cast<int32_t>(random() % 1000));
            // Comes after the number loop because it replaces the numbers in these fields. The
            // target is drawn from all 5,000 names, so it may be a record added later.
            for (int32_t name : {15, 17, 19, 21, 34, 62, 64, 66, 68, 70, 94, 109, 111, 113, 131, 133})
                record.SetText(name, RecordName(static_cast<int32_t>(random() % records)).c_str());
            for (int32_t mesh : {140, 141, 142, 143})
                record.SetText(mesh, ("Meshes\\Bench\\Unit" + std::to_string(random() % 500)).c_str());
        }
    }
    return file;
}

// The file in a folder of its own, registered in a file system that the program uses for the benchmark.
class BenchData
{
public:
    BenchData()
    {
        m_folder = std::filesystem::temp_directory_path() / ("tarnhelve-bench-pardb-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        CParFile file = MakeFile();
        m_id = file.guid;
        const std::vector<uint8_t> bytes = BuildParFile(file);
        // The temporary stream closes at the end of the statement, so the file is written out
        // before it is registered below.
        std::ofstream(m_folder / "Bench.par", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_fileSize = bytes.size();
        m_fileSystem.AddFile(m_folder.string().c_str(), "Bench.par");
        CSWDFileSystem::SetInstance(&m_fileSystem);
        SetParamIndexSizes(199, 101);
    }
    // Empties the database while the file system is still installed, then clears the installed
    // pointer before the member it points to is destroyed. The error_code form of remove_all keeps
    // a file system error from throwing out of the destructor.
    ~BenchData()
    {
        CParamDatabase::Instance().Empty();
        CSWDFileSystem::SetInstance(nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    const CGuid& GetId() const { return m_id; }
    size_t GetFileSize() const { return m_fileSize; }

private:
    std::filesystem::path m_folder;
    CSWDFileSystem m_fileSystem;
    CGuid m_id;
    size_t m_fileSize = 0;
};

BenchData& Data()
{
    static BenchData data;
    return data;
}

void LoadDatabase(benchmark::State& state)
{
    CRecord16Array ids;
    ids.Add(Data().GetId());
    for (auto _ : state)
    {
        // Unloading the previous database is not loading.
        state.PauseTiming();
        CParamDatabase::Instance().Empty();
        state.ResumeTiming();
        if (LoadParamDatabase(ids) != 1)
        {
            // SkipWithError marks the run as failed but does not leave the loop; the break does.
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["verdict"] = CParamDatabase::Instance().GetLayoutVerdict();
    // Records per iteration times iterations over the measured time: a load of 100 ms gives 50,000
    // records/s.
    state.counters["records/s"] =
        benchmark::Counter(Categories * RecordsPerCategory, benchmark::Counter::kIsIterationInvariantRate);
}

void ReadAndInflateAlone(benchmark::State& state)
{
    std::vector<uint8_t> buffer(64 * 1024);
    int64_t total = 0;
    for (auto _ : state)
    {
        // Opened again in every iteration, so opening and closing count towards the time, and
        // total restarts to hold the bytes of one pass.
        CSWDFile file(Data().GetId(), CStream::ModeRead);
        total = 0;
        int32_t got = 0;
        do
        {
            file.ReadSome(buffer.data(), static_cast<int32_t>(buffer.size()), got);
            total += got;
        } while (got > 0 && file.IsGood());
        benchmark::DoNotOptimize(total);
    }
    state.counters["body bytes"] = static_cast<double>(total);
    state.counters["file bytes"] = static_cast<double>(Data().GetFileSize());
}

std::vector<std::string> LookupOrder()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < Categories * RecordsPerCategory; ++i)
        names.push_back(RecordName(i));
    // Shuffled so that the look-ups do not follow the order in which the records were stored; the
    // fixed seed gives both look-up benchmarks the same order.
    std::shuffle(names.begin(), names.end(), std::mt19937(11));
    return names;
}

void FindRecordByNameAt5000(benchmark::State& state)
{
    CRecord16Array ids;
    ids.Add(Data().GetId());
    LoadParamDatabase(ids);
    const std::vector<std::string> names = LookupOrder();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (const std::string& name : names)
            sum += FindRecordByName(name.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.counters["look-ups/s"] =
        benchmark::Counter(static_cast<double>(names.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void UnorderedMapAt5000(benchmark::State& state)
{
    std::unordered_map<std::string, int32_t> map;
    for (int32_t i = 0; i < Categories * RecordsPerCategory; ++i)
        map.emplace(RecordName(i), i);
    const std::vector<std::string> names = LookupOrder();
    for (auto _ : state)
    {
        int64_t sum = 0;
        // Every name in the list was also put into the map, so find cannot return end() and its
        // result needs no check.
        for (const std::string& name : names)
            sum += map.find(name)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["look-ups/s"] =
        benchmark::Counter(static_cast<double>(names.size()), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(LoadDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndInflateAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(FindRecordByNameAt5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnorderedMapAt5000)->Unit(benchmark::kMicrosecond);
TARNHELVE_BENCHMARK_MAIN("none: its own parameter database of 5,000 records, written into its folder");
