// A saved game from a peer or a damaged disk: the header of the dialogs and the players record read from the bytes,
// then the whole body loaded as the running game through a save file of the output folder (the classes of the game
// logic registered, a 64 x 64 level file and a terrain set in the data, and the development data, whose types,
// unit scripts and levels the seeds of saved skirmishes use). Input: the body of a save (the second zlib stream of
// the file, inflated); scripts/make-fuzz-seeds.sh writes the seeds of the skirmish.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "app/state/SaveHeader.h"
#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "tests/fuzz/FuzzDevData.h"
#include "tests/fuzz/FuzzLevelFiles.h"
#include "world/CellLayers.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// The identities the seeds were written with.
CGuid SeedGuid(uint32_t n)
{
    CGuid guid;
    guid.data1 = 0x1E7E1000u + n;
    return guid;
}

CSWDFileSystem& Files()
{
    static CSWDFileSystem files;
    return files;
}

// Kept for the whole process: its end must not close a game after the tables that closing touches are gone.
CGame& Game()
{
    static CGame* game = new CGame;
    return *game;
}

CArchiveWriter::Entry Entry(const char* name, const CGuid& guid, uint32_t typeWord, std::vector<uint8_t> data)
{
    CArchiveWriter::Entry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.typeWord = typeWord;
    entry.hasGuid = true;
    const auto bytes = guid.ToBytes();
    std::copy(bytes.begin(), bytes.end(), entry.guid);
    return entry;
}

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    const std::string folder = fuzzlevels::Folder();
    CSWDFileSystem::SetInstance(&Files());
    if (const std::string data = fuzzlevels::DevelopmentData(); !data.empty())
        Files().AddFiles((data + "|*.wd").c_str());
    Game().Init();
    CArchiveWriter archive;
    archive.entries.push_back(Entry("Terrains\\Teren1.dat", SeedGuid(999), LevelFiles::TerrainWord,
                                    memorybytes::Written(
                                        [](CStream& stream)
                                        {
                                            STerrainFile file;
                                            file.kind = 7;
                                            CTerrainData::Write(stream, file);
                                        })));
    archive.entries.push_back(Entry("Levels\\m1.lnd", SeedGuid(101), LevelFiles::LandWord,
                                    memorybytes::Written(
                                        [](CStream& stream)
                                        {
                                            LevelFiles::SLandHead head;
                                            head.border = 8;
                                            head.name = "Land";
                                            head.terrain = SeedGuid(999);
                                            LevelFiles::WriteLandHead(stream, 64, 64, head);
                                            const int32_t cells = 64 * 64;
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
    if (!archive.Write((folder + "/Levels.wd").c_str()))
        std::abort();
    Files().AddFile(folder.c_str(), "Levels.wd");
    Files().SetOutputFolder((folder + "/out").c_str());
    CSWDFileSystem::SetInstance(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    CSWDFileSystem::SetInstance(&Files());
    {
        std::vector<uint8_t> bytes(data, data + size);
        uint8_t* block = bytes.data();
        int32_t length = static_cast<int32_t>(bytes.size());
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        CSaveHeaderInfo header;
        CSavePlayersRecord record;
        if (ReadSaveHeader(stream, header) != SaveHeaderBadVersion)
            ReadSavePlayersRecord(stream, record);
    }
    {
        CSWDFile file("fuzz.sav", CStream::WriteCompressed);
        const auto id = SeedGuid(7).ToBytes();
        WriteEntryHeader(file, id.data(), nullptr, SaveVersionWord, 1);
        file.write(data, static_cast<int32_t>(size));
        file.Close();
    }
    CGame::WriteState(CGame::StateFrontEnd);
    CGame::LoadGame("fuzz.sav", 0, 0, 0);
    CGame::CloseGame();
    CGame::WriteState(CGame::StateFrontEnd);
    ResetCellLayersForTests();
    CSWDFileSystem::SetInstance(nullptr);
    return 0;
}
