// Loading a mission and its level file from arbitrary bytes: both are files that anyone can put into a data folder.
// Input: the mission's type word, the level file's type word (uint32 each), the mission body's length (uint16),
// the mission body, then the level file's body. Both go into an archive of a file system of the target's own.

#include "app/state/CGame.h"
#include "core/CArchiveWriter.h"
#include "core/CGuid.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "tests/core/MemoryBytes.h"
#include "world/CTerrainData.h"
#include "world/LevelFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

CGuid FuzzGuid(uint32_t n)
{
    CGuid guid;
    guid.data1 = 0xF022F000u + n;
    return guid;
}

CArchiveWriter::Entry Entry(const char* name, uint32_t n, uint32_t typeWord, const uint8_t* data, size_t size)
{
    CArchiveWriter::Entry entry;
    entry.name = name;
    entry.data.assign(data, data + size);
    entry.typeWord = typeWord;
    entry.hasGuid = true;
    const auto bytes = FuzzGuid(n).ToBytes();
    std::memcpy(entry.guid, bytes.data(), bytes.size());
    return entry;
}

// A folder of the process's own, removed when the process ends.
char s_folder[4096];

void RemoveFolder()
{
    std::error_code error;
    std::filesystem::remove_all(s_folder, error);
}

const char* Folder()
{
    if (s_folder[0] == '\0')
    {
        const std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_level_XXXXXX").string();
        if (pattern.size() >= sizeof(s_folder))
            std::abort();
        std::memcpy(s_folder, pattern.c_str(), pattern.size() + 1);
        if (mkdtemp(s_folder) == nullptr)
            std::abort();
        std::atexit(&RemoveFolder);
    }
    return s_folder;
}

uint32_t Word(const uint8_t* data)
{
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 |
           static_cast<uint32_t>(data[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        DiscardTraceLog();
        return true;
    }();
    (void)quiet;
    if (size < 10 || size > (1u << 20))
        return 0;
    const uint32_t missionType = Word(data);
    const uint32_t landType = Word(data + 4);
    size_t missionLength = static_cast<size_t>(data[8]) | static_cast<size_t>(data[9]) << 8;
    data += 10;
    size -= 10;
    missionLength = missionLength < size ? missionLength : size;

    CArchiveWriter archive;
    archive.entries.push_back(Entry("Levels\\F.mis", 1, missionType, data, missionLength));
    archive.entries.push_back(Entry("Levels\\F.lnd", 2, landType, data + missionLength, size - missionLength));
    // A terrain data file without tiles, so that a level file that passes its checks reaches the world.
    static const std::vector<uint8_t> terrain = memorybytes::Written(
        [](CStream& stream)
        {
            STerrainFile file;
            CTerrainData::Write(stream, file);
        });
    archive.entries.push_back(
        Entry("Terrains\\Teren1.dat", 3, LevelFiles::TerrainWord, terrain.data(), terrain.size()));
    if (!archive.Write((std::string(Folder()) + "/Levels.wd").c_str()))
        return 0;
    CSWDFileSystem files;
    files.AddFile(Folder(), "Levels.wd");
    CSWDFileSystem::SetInstance(&files);
    CLevelDesc desc;
    ReadLevelInfo(FuzzGuid(1), desc, 0);
    CGame::LoadLevel(FuzzGuid(1), nullptr, 0, 0, 0);
    CGame::LoadLevel(FuzzGuid(1), nullptr, 0, 1, 0);
    CGame::CloseGame();
    CGame::WriteState(CGame::StateStartUp);
    FreeTerrainData();
    CSWDFileSystem::SetInstance(nullptr);
    return 0;
}
