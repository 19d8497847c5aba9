// The network set-up's table builder over 500 generated levels and 50 game types in an archive of the program's
// own, next to the plain loop it must keep near: find every level and read its description.

#include "bench/BenchSupport.h"
#include "core/CArchiveWriter.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/support/LevelFileBytes.h"
#include "world/CLevelInfo.h"
#include "world/CNamedPointListArray.h"
#include "world/CTerrainData.h"
#include "world/LevelFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kLevels = 500;
constexpr int kGameTypes = 50;
constexpr int kMapSize = 32;

// Only data1 varies, so the numbers given must not overlap: missions use 0 to 499, lands start at
// 10000, game types at 50000, and the terrain has 99999. Raising kLevels above 10000 would give
// missions and lands the same identifiers.
CGuid BenchGuid(uint32_t n)
{
    CGuid guid;
    guid.data1 = 0xBE7C0000u + n;
    return guid;
}

// Runs the given writer on a memory stream and returns what it wrote. The stream hands its block
// and size out through the two pointers, and the block is freed here after copying.
std::vector<uint8_t> Bytes(const std::function<void(CStream&)>& write)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The inner scope closes and destroys the stream before block and size are read.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        write(stream);
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// A small game type in assembler text. Command 4 stores its second argument 8 bytes past the
// address in its first, the same offset that the options name with var=8; a data size of 12 leaves
// exactly one four-byte slot there. The return sizes match the arguments popped: ret 4 for one,
// ret 8 for two.
const char kGameType[] = "datasize 12\ndata\n"
                         "o4: options var=8\n    option 1, \"a\", \"x\"\n    option 2, \"b\", \"x\"\n"
                         "    option 0, \"Money\", \"x\"\n"
                         "code\ns0: mov eax, 1\n    ret 4\n"
                         "c2: ret 4\n"
                         "c4: mov eax, [esp+4]\n    mov ecx, [esp+8]\n    mov [eax+8], ecx\n    ret 8\n"
                         "e11: mov eax, 1\n    ret 4\n"
                         "command 2 c2\ncommand 4 c4 options=o4\nevent 11 e11\nstate 0 s0\n";

// Builds the archive and sets the global state the builder works from. SetInstance receives the
// address of files, so this object has to outlive every benchmark; TheData keeps it in a static
// for that reason.
struct Data
{
    CSWDFileSystem files;

    Data()
    {
        const std::filesystem::path root = std::filesystem::path(benchsupport::OwnFolder()) / "tables";
        std::filesystem::create_directories(root);
        CArchiveWriter archive;
        // The single terrain is shared: each land head below names this same identifier.
        archive.entries.push_back(levelbytes::GuidEntry("Terrains\\Teren1.dat", BenchGuid(99999),
                                                        LevelFiles::TerrainWord,
                                                        Bytes(
                                                            [](CStream& stream)
                                                            {
                                                                STerrainFile file;
                                                                file.kind = 7;
                                                                CTerrainData::Write(stream, file);
                                                            })));
        CCompiledScriptBody body;
        CStr problem;
        // Assembled once; the same module bytes are then stored under 50 names, each with its own
        // identifier, so the game types differ only in those two.
        CKasAssembler().Assemble(kGameType, "bench", body, &problem);
        const std::vector<uint8_t> module = Bytes([&body](CStream& stream) { body.WriteBody(stream); });
        for (int t = 0; t < kGameTypes; ++t)
        {
            const std::string name = "Scripts\\GameTypes\\Type" + std::to_string(t) + ".kco";
            archive.entries.push_back(levelbytes::GuidEntry(name.c_str(), BenchGuid(50000 + t), 10, module));
        }
        // Each level is a pair of entries, a land and a mission. Level 7 has land identifier 10007
        // and mission identifier 7, and its mission points to the land through m_guidLevel.
        for (int n = 0; n < kLevels; ++n)
        {
            const std::string base = "Levels\\Level" + std::to_string(n);
            LevelFiles::SLandHead head;
            head.border = 4;
            head.terrain = BenchGuid(99999);
            archive.entries.push_back(
                levelbytes::GuidEntry((base + ".lnd").c_str(), BenchGuid(10000 + n), 0x0600444C,
                                      Bytes(
                                          [&head](CStream& stream)
                                          {
                                              LevelFiles::WriteLandHead(stream, kMapSize, kMapSize, head);
                                              levelbytes::WriteFlatLayers(stream, 6, kMapSize, kMapSize);
                                          })));
            CLevelInfo info;
            info.m_guidLevel = BenchGuid(10000 + n);
            info.m_wWidth = info.m_wHeight = kMapSize;
            // Alternates between 1 and 2, so the levels do not all carry the same flags.
            info.m_dwFlags = 1 + n % 2;
            // Gives 2 to 7 player starts, placed on the diagonal from (4, 4). For n = 11 the
            // remainder is 5, so there are 7 starts, the last at (10, 10), still inside the 32 x
            // 32 map.
            for (int e = 0; e < 2 + n % 6; ++e)
                info.SetPlayerStart(e, 4 + e, 4 + e);
            archive.entries.push_back(levelbytes::GuidEntry((base + ".mis").c_str(), BenchGuid(n), 0x0C00444D,
                                                            Bytes(
                                                                [&info](CStream& stream)
                                                                {
                                                                    // The description comes first; what follows it is a
                                                                    // zero, an empty point list and an empty string,
                                                                    // which keeps the mission entries small.
                                                                    info.Write(stream);
                                                                    stream.WriteUShort(0);
                                                                    CNamedPointListArray().Save(stream);
                                                                    WriteStr(stream, CStr());
                                                                })));
        }
        // The archive must be on disk before AddFile is given its name, and the file system must
        // hold it before it becomes the instance.
        archive.Write((root / "Tables.wd").string().c_str());
        files.AddFile(root.string().c_str(), "Tables.wd");
        CSWDFileSystem::SetInstance(&files);
        CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOSTING);
    }
};

// The first caller pays for building the archive. Both benchmarks call this ahead of their timing
// loops, so that cost stays out of the figures whichever runs first.
Data& TheData()
{
    static Data data;
    return data;
}

// Destroys the script instance before releasing the module it was made from, then clears both
// pointers so that no stale address stays in the wizard's static members.
void ReleaseScript()
{
    if (CNetworkWizard::m_pGameTypeScript != nullptr)
        CScriptInstance::Destroy(CNetworkWizard::m_pGameTypeScript);
    CNetworkWizard::m_pGameTypeScript = nullptr;
    CCompiledScript::Release(CNetworkWizard::m_pGameTypeModule);
    CNetworkWizard::m_pGameTypeModule = nullptr;
}

// The builder leaves its results in the wizard's static members, and the passes follow each other
// without a release between them. The script left after the last pass is released outside the
// timing.
void BM_BuildTablesRTS(benchmark::State& state)
{
    TheData();
    for (auto _ : state)
    {
        CNetworkWizard::BuildTablesRTS();
        benchmark::DoNotOptimize(CNetworkWizard::m_aLevels.size());
    }
    // The exact sizes are checked after many passes, so this catches both missing entries and a
    // builder that appends: two appended passes would give 1000 levels instead of 500.
    if (CNetworkWizard::m_aLevels.size() != kLevels || CNetworkWizard::m_aGameTypes.size() != kGameTypes)
        state.SkipWithError("the tables are not whole");
    ReleaseScript();
}
BENCHMARK(BM_BuildTablesRTS)->Unit(benchmark::kMillisecond);

// What the builder cannot do with less: find the levels and read each description.
void BM_FindAndReadLevelInfo(benchmark::State& state)
{
    CSWDFileSystem& files = TheData().files;
    for (auto _ : state)
    {
        int read = 0;
        CStr name;
        // A negative handle means nothing was found and skips the loop. There is no step
        // expression: FindNext advances the name in the body, and its non-zero result ends the
        // search.
        for (int handle = files.FindFirst("Levels\\*.mis", name); handle >= 0;)
        {
            CSWDFileInfo info;
            CLevelDesc desc;
            // A level counts only if its name is found, it has an identifier and its description
            // is read. The identifier is needed because ReadLevelInfo takes that rather than the
            // name.
            if (files.Lookup(name.c_str(), info) != nullptr && info.guid != nullptr &&
                ReadLevelInfo(info.guid->GetGuid(), desc, 0) != 0)
                ++read;
            if (files.FindNext(handle, name) != 0)
            {
                // The handle is closed once per search, here at its end, so repeated passes do not
                // pile up open searches.
                files.FindClose(handle);
                break;
            }
        }
        // Checked in every pass, so a figure from a partial read is reported as an error instead
        // of a fast result.
        if (read != kLevels)
            state.SkipWithError("not every level read");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_FindAndReadLevelInfo)->Unit(benchmark::kMillisecond);

} // namespace

TARNHELVE_BENCHMARK_MAIN("none: 500 generated levels and 50 game types in an archive of its own");
