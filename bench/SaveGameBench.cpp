// Saving and loading a running game whose world holds 100,000 plain objects, next to zlib level 6 deflating and
// inflating the same body bytes alone: compression should dominate the save, and the load adds the objects' record
// names and mesh look-ups.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "app/state/SaveHeader.h"
#include "bench/BenchSupport.h"
#include "core/CArchiveWriter.h"
#include "core/CSWDFileSystem.h"
#include "core/NewGuid.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "tests/core/MemoryBytes.h"
#include "tools/partext/ParText.h"
#include "world/CLevelInfo.h"
#include "world/CNamedPointListArray.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/LevelFiles.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{

// Times a game's save and load next to zlib at work on the same bytes. The four timings share one
// BenchGame, built on first use: it writes a small archive of data, starts the mission in it,
// fills the world and makes a first save, whose body it inflates into memory. SaveGame writes that
// file anew and LoadGame reads it, while DeflateBody and InflateBody work on the body alone. Rates
// count bytes of the inflated body in all four, so they can be compared directly.
constexpr int32_t ObjectCount = 100000;
constexpr int32_t MapSize = 256;
constexpr const char* SaveName = "bench.sav";

// The constructor finds the type by this record name, and the three mesh names must match those of
// BenchMeshes, which answers null for others.
constexpr const char* kTypes = R"(
category type 5
record "BenchStone" size 36 @0 0x1 @1 "Dev\Unit" @2 "Dev\Stone" @3 "Dev\Tree"
)";

// Only data1 tells these ids apart. The land names its terrain by 2 and the mission its level by
// 3, the numbers of those archive entries, so each pair must change together.
CGuid BenchGuid(uint32_t n)
{
    CGuid guid;
    guid.data1 = 0xBE4C5A00u + n;
    return guid;
}

// The meshes by name, counted, as the game's cache finds them.
class BenchMeshes : public CMeshService
{
public:
    BenchMeshes()
    {
        // The map's nodes do not move when its table grows, so the pointers that Get hands out
        // stay valid.
        for (const char* name : {"Dev\\Unit", "Dev\\Stone", "Dev\\Tree"})
            m_meshes[name].m_name = name;
    }
    CMeshInfo* Get(const char* name, int32_t) override
    {
        // A null name counts as unknown, since a std::string key cannot be built from null.
        const auto found = name != nullptr ? m_meshes.find(name) : m_meshes.end();
        if (found == m_meshes.end())
            return nullptr;
        ++found->second.m_refs;
        return &found->second;
    }
    // A count of zero frees nothing: the map owns the meshes, and a later Get finds the same
    // entry.
    int32_t Release(CMeshInfo* mesh) override { return --mesh->m_refs; }
    int32_t AddRef(CMeshInfo* mesh) override { return ++mesh->m_refs; }

private:
    std::unordered_map<std::string, CMeshInfo> m_meshes;
};

CArchiveWriter::Entry Entry(const char* name, uint32_t n, uint32_t typeWord, std::vector<uint8_t> data)
{
    CArchiveWriter::Entry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.typeWord = typeWord;
    entry.hasGuid = true;
    const auto bytes = BenchGuid(n).ToBytes();
    std::copy(bytes.begin(), bytes.end(), entry.guid);
    return entry;
}

// The data (a database of one stone type, a terrain set, a flat 256 x 256 level and its mission) in a folder of the
// process's own, and a game on it whose world holds the stones.
class BenchGame
{
public:
    BenchGame()
    {
        // BENCH_TRACE=1 shows why a save or load is refused.
        if (std::getenv("BENCH_TRACE") != nullptr)
            TraceLogToStandardError();
        else
            DiscardTraceLog();
        m_folder = std::filesystem::temp_directory_path() / ("bench_savegame_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "out");
        // WriteData mounts its archive in this file system and the mission starts from it, so the
        // instance must be set before both.
        CSWDFileSystem::SetInstance(&m_files);
        m_files.SetOutputFolder((m_folder / "out").string().c_str());
        RegisterLogicClasses(CClassRegistry::Program());
        WriteData();
        m_game.Init();
        // A constant clock keeps the real time out of the save, so that the files of two builds
        // can be compared byte for byte.
        SetSaveClock([] { return CSystemTime{}; });
        if (StartMissionByName("m1") == 0)
            std::abort();
        const int32_t type = FindRecordByName("BenchStone");
        CW* world = CGame::GetWorld(0);
        for (int32_t i = 0; i < ObjectCount; ++i)
        {
            CGeneric* object = CreateGameObject(type, nullptr, 1, 0);
            if (object == nullptr)
                std::abort();
            // Spread over the grid's buckets of 4 x 4 cells.
            const int32_t buckets = MapSize / 4;
            // A side has 256 / 4 = 64 buckets. Object 70 goes to column 6 of row 1, and object
            // 4096 = 64 x 64 is back at column 0, row 0. 100,000 objects make 24 full rounds and
            // 1,696 more, so a bucket gets 24 or 25.
            world->AddObjectToGrid(object, world->m_rect.left / 4 + i % buckets,
                                   world->m_rect.top / 4 + i / buckets % buckets);
            object->Release();
        }
        const CGuid id = BenchGuid(50);
        // This save is not timed. It gives ReadBody its input and leaves a file for LoadGame when
        // that benchmark runs alone.
        if (CGame::SaveGame(SaveName, u"Bench", 0, 0, &id, 0) == 0)
            std::abort();
        ReadBody();
        // BENCH_KEEP=PATH keeps a copy of the save, to compare the bytes of two builds.
        if (const char* keep = std::getenv("BENCH_KEEP"); keep != nullptr)
            std::filesystem::copy_file(m_folder / "out" / SaveName, keep,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    ~BenchGame()
    {
        // The game closes while m_files is still the installed instance; the pointer is cleared
        // after that because m_files dies with this object. With an error_code, remove_all reports
        // a file error instead of throwing out of the destructor.
        CGame::CloseGame();
        CSWDFileSystem::SetInstance(nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    const std::vector<uint8_t>& Body() const { return m_body; }

private:
    // The entries gather in memory and reach the disk in one Write. AddFile can mount the archive
    // only after that, and the type database is loaded last, when its entry is in place.
    void WriteData()
    {
        CParFile par;
        std::string error;
        if (!ParseParText(kTypes, par, error))
            std::abort();
        CArchiveWriter archive;
        archive.entries.push_back(Entry("Parameters\\Tarnhelve.par", 1, ParFileTypeWord, BuildParBody(par)));
        archive.entries.push_back(Entry("Terrains\\Teren1.dat", 2, LevelFiles::TerrainWord,
                                        memorybytes::Written(
                                            [](CStream& stream)
                                            {
                                                STerrainFile file;
                                                file.kind = 7;
                                                CTerrainData::Write(stream, file);
                                            })));
        archive.entries.push_back(Entry("Levels\\m1.lnd", 3, LevelFiles::LandWord,
                                        memorybytes::Written(
                                            [](CStream& stream)
                                            {
                                                LevelFiles::SLandHead head;
                                                head.border = 8;
                                                head.name = "Land";
                                                head.terrain = BenchGuid(2);
                                                LevelFiles::WriteLandHead(stream, MapSize, MapSize, head);
                                                // The layers follow the head with no lengths between
                                                // them, so their order and sizes are the format. For
                                                // 65,536 cells they take 131,072 + 131,072 + 524,288
                                                // + 65,536 + 4 + 131,072 = 983,044 bytes.
                                                const int32_t cells = MapSize * MapSize;
                                                for (int32_t i = 0; i < cells; ++i)
                                                    stream.WriteUShort(2048);
                                                for (int32_t i = 0; i < cells * 2; ++i)
                                                    stream.WriteByte(i < cells ? 64 : 0);
                                                for (int32_t i = 0; i < cells * 2; ++i)
                                                    stream.WriteUInt(0xFFFFFFFF);
                                                for (int32_t i = 0; i < cells; ++i)
                                                    stream.WriteByte(0);
                                                stream.WriteInt(2048);
                                                for (int32_t i = 0; i < cells; ++i)
                                                    stream.WriteUShort(0);
                                            })));
        archive.entries.push_back(Entry("Levels\\m1.mis", 4, LevelFiles::MissionWord,
                                        memorybytes::Written(
                                            [](CStream& stream)
                                            {
                                                CLevelInfo info;
                                                info.m_sName = "Bench";
                                                info.m_guidLevel = BenchGuid(3);
                                                info.m_wWidth = MapSize;
                                                info.m_wHeight = MapSize;
                                                info.Write(stream);
                                                stream.WriteUShort(0);
                                                CNamedPointListArray().Save(stream);
                                                WriteStr(stream, CStr());
                                            })));
        if (!archive.Write((m_folder / "Levels.wd").string().c_str()))
            std::abort();
        m_files.AddFile(m_folder.string().c_str(), "Levels.wd");
        LoadDefaultParamDatabase();
    }

    // The body as the file holds it: the second zlib stream, inflated.
    void ReadBody()
    {
        std::ifstream in(m_folder / "out" / SaveName, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        z_stream z{};
        size_t start = 0;
        // The first stream is inflated just to learn where it ends, as the second starts there.
        // Both rounds store into m_body, and the second replaces the first.
        for (int stream = 0; stream < 2; ++stream)
        {
            inflateInit(&z);
            z.next_in = const_cast<Bytef*>(file.data() + start);
            z.avail_in = static_cast<uInt>(file.size() - start);
            std::vector<uint8_t> out;
            uint8_t chunk[65536];
            int result = Z_OK;
            // Z_OK means there may be more to come; the stream's end or an error leaves the loop.
            // A chunk may be partly filled, so 65,536 less avail_out bytes are taken from it.
            while (result == Z_OK)
            {
                z.next_out = chunk;
                z.avail_out = sizeof chunk;
                result = inflate(&z, Z_NO_FLUSH);
                out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
            }
            // avail_in counts from the read position to the end of the file, so the difference is
            // a position in the whole file: with 700 of 1,000 bytes unread, the next stream starts
            // at 300.
            start = file.size() - z.avail_in;
            inflateEnd(&z);
            m_body = std::move(out);
        }
    }

    std::filesystem::path m_folder;
    CSWDFileSystem m_files;
    CGame m_game;
    std::vector<uint8_t> m_body;
};

BenchMeshes& Meshes()
{
    static BenchMeshes meshes;
    return meshes;
}

BenchGame& Game()
{
    // Statics are destroyed in reverse order, so the game closes while the mesh service is still
    // installed, and the meshes, finished before the install, go last. With the two lines swapped
    // the game would be built before its mesh service is there.
    static TServiceInstall<CMeshService> install(&Meshes());
    static BenchGame game;
    return game;
}

void SaveGame(benchmark::State& state)
{
    // The first call builds the whole game, so it stands before the loop, outside the timing.
    Game();
    const CGuid id = BenchGuid(50);
    for (auto _ : state)
    {
        if (CGame::SaveGame(SaveName, u"Bench", 0, 0, &id, 0) == 0)
            state.SkipWithError("the save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Game().Body().size()));
}

void LoadGame(benchmark::State& state)
{
    Game();
    for (auto _ : state)
    {
        if (CGame::LoadGame(SaveName, 0, 0, 0) == 0)
            state.SkipWithError("the load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Game().Body().size()));
}

void DeflateBody(benchmark::State& state)
{
    const std::vector<uint8_t>& body = Game().Body();
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(body.size())));
    for (auto _ : state)
    {
        // compress2 reads the room from size and leaves the packed length in it. Without a fresh
        // value, the second pass would be offered just the first result's length as room.
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, body.data(), static_cast<uLong>(body.size()), 6);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

void InflateBody(benchmark::State& state)
{
    const std::vector<uint8_t>& body = Game().Body();
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(body.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    // Packed once before the loop, at the level DeflateBody uses, so that inflating alone is
    // timed.
    compress2(packed.data(), &packedSize, body.data(), static_cast<uLong>(body.size()), 6);
    std::vector<uint8_t> out(body.size());
    for (auto _ : state)
    {
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

} // namespace

BENCHMARK(SaveGame)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateBody)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadGame)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateBody)->Unit(benchmark::kMillisecond);
TARNHELVE_BENCHMARK_MAIN("none: its own archive of types and level files, written into its folder");
