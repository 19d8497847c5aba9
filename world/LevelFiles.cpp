/*
 * Turns registered mission and level files into checked data: the magic decides whether a file is
 * accepted and how its head is read. The magic has to be resolved before any body field, because
 * an old file keeps it in the first body word and that read moves the stream on to the size.
 * ReadLevelInfo chains the steps from mission to level to terrain, each file naming the next by
 * id, and stops at the first failed check.
 */
#include "world/LevelFiles.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/ResourcePath.h"

namespace
{

constexpr uint32_t AbsentTypeWord = 0x10000;
constexpr uint32_t LowestLandTypeWord = 0x0400444B;
constexpr uint32_t LetterMask = 0xFFFF;
constexpr uint32_t FirstNamedTerrainVersion = 4;
const char DefaultTerrainName[] = "Teren1";

uint32_t ReadBodyWord(CStream& body, uint32_t expected)
{
    uint32_t word = 0;
    body.ReadUInt(word);
    // 0 stands for both a failed read and a wrong word, so callers need a single test.
    return body.IsGood() && word == expected ? word : 0;
}

} // namespace

namespace LevelFiles
{

uint32_t ReadMissionMagic(uint32_t typeWord, CStream& body)
{
    if (typeWord < AbsentTypeWord)
        return ReadBodyWord(body, OldMissionWord);
    const uint32_t version = typeWord >> 24;
    // 0x0C00444D passes: letters 0x444D, version 12, bits 16 to 23 clear. 0x0C01444D is refused
    // for its middle byte.
    if ((typeWord & LetterMask) != MissionLetters || version < 7 || version > 12 || (typeWord & 0xFF0000) != 0)
        return 0;
    return typeWord;
}

uint32_t ReadLandMagic(uint32_t typeWord, CStream& body)
{
    if (typeWord < AbsentTypeWord)
        return ReadBodyWord(body, OldLandWord);
    // The lowest "LD" word above the limit is 0x0400444C, version 4; version 3 comes in through
    // the body word.
    return typeWord > LowestLandTypeWord ? typeWord : 0;
}

uint32_t GetTypeWord(const char* name)
{
    CSWDFileInfo info;
    if (name == nullptr || *name == '\0' || CSWDFileSystem::Instance().Lookup(name, info) == nullptr)
        return 0;
    return info.typeWord;
}

int32_t ReadLandHead(CStream& stream, uint32_t magic, int32_t width, int32_t height, SLandHead& head)
{
    stream.ReadInt(head.border);
    // Half the size is an exclusive limit: a map 64 wide takes a border of 31 but not 32.
    if (!stream.IsGood() || !BorderFits(head.border, width, height))
        return 0;
    ReadStr(stream, head.name);
    if ((magic >> 24) < FirstNamedTerrainVersion)
    {
        CStr terrainName;
        ReadStr(stream, terrainName);
        head.terrain = FindTerrainByName(terrainName);
    }
    else
    {
        head.terrain.Load(stream);
    }
    if (!stream.IsGood())
        return 0;
    CStr registered;
    // An id that no registered file carries is replaced by the default terrain, so the head may
    // hold another id than the file. This is not a failure.
    if (CSWDFileSystem::Instance().GetNameByGuid(registered, head.terrain).IsEmpty())
        head.terrain = FindTerrainByName(DefaultTerrainName);
    return 1;
}

void WriteLandHead(CStream& stream, int32_t width, int32_t height, const SLandHead& head)
{
    // The size is written here, but ReadLandHead starts at the border, so a reader takes width and
    // height itself first. The terrain goes out as an id, the form read from version 4 on.
    stream.WriteInt(width).WriteInt(height).WriteInt(head.border);
    WriteStr(stream, head.name);
    head.terrain.Save(stream);
}

CGuid FindTerrainByName(const char* name)
{
    return CGuid::FromBytes(GetResourceFileGuid(TerrainPattern, nullptr, name != nullptr ? name : ""));
}

int32_t OpenLand(CSWDFile& file, const char* name, SOpenLand& land)
{
    if (name == nullptr || *name == '\0' || file.open(name, CStream::ModeRead | 0x6000) == 0)
    {
        land.problem = "the level file is missing";
        return 0;
    }
    land.magic = ReadLandMagic(GetTypeWord(name), file);
    file.ReadInt(land.width).ReadInt(land.height);
    if (land.magic == 0 || !file.IsGood())
    {
        land.problem = "the level file is not a level";
        return 0;
    }
    if (ReadLandHead(file, land.magic, land.width, land.height, land.head) == 0)
    {
        land.problem = "the level file is damaged";
        return 0;
    }
    return 1;
}

} // namespace LevelFiles

int32_t ReadLevelInfo(const CGuid& mission, CLevelDesc& desc, uint32_t versionRequest)
{
    using namespace LevelFiles;
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    CStr missionName;
    fileSystem.GetNameByGuid(missionName, mission);
    CSWDFile missionFile;
    if (missionName.IsEmpty() || missionFile.open(missionName, CStream::ModeRead) == 0)
        return 0;
    const uint32_t magic = ReadMissionMagic(GetTypeWord(missionName), missionFile);
    if (magic == 0)
        return 0;
    // Only the top halves are compared: 0x0C000001 matches the magic 0x0C00444D. A request up to
    // 0xFFFF accepts each version.
    if (versionRequest > LetterMask && (versionRequest & 0xFFFF0000) != (magic & 0xFFFF0000))
        return 0;
    // The reader gets the version above and the flags below: magic 0x0C00444D with request 1 gives
    // 0x0C000001.
    if (desc.Read(missionFile, (magic & 0xFFFF0000) | (versionRequest & LetterMask)) == 0)
        return 0;

    CStr landName;
    fileSystem.GetNameByGuid(landName, desc.m_guidLevel);
    CSWDFile landFile;
    if (landName.IsEmpty() || landFile.open(landName, CStream::ModeRead) == 0)
        return 0;
    const uint32_t landMagic = ReadLandMagic(GetTypeWord(landName), landFile);
    int32_t width = 0;
    int32_t height = 0;
    landFile.ReadInt(width).ReadInt(height);
    // The mission repeats its level's size, and both must agree.
    if (landMagic == 0 || !landFile.IsGood() || width != desc.m_wWidth || height != desc.m_wHeight)
        return 0;
    SLandHead head;
    if (ReadLandHead(landFile, landMagic, width, height, head) == 0)
        return 0;
    desc.m_sLevelName = head.name;
    desc.m_guidTerrain = head.terrain;
    fileSystem.GetNameByGuid(desc.m_sTerrainFile, head.terrain);
    // The terrain data's first byte, when its file is there (terrain sets come with the terrain loader).
    CSWDFile terrainFile;
    // A terrain file that cannot be opened is tolerated and leaves the kind byte as it was; one
    // that opens with another type word fails the call.
    if (!desc.m_sTerrainFile.IsEmpty() && terrainFile.open(desc.m_sTerrainFile, CStream::ModeRead) != 0)
    {
        if (GetTypeWord(desc.m_sTerrainFile) != TerrainWord)
            return 0;
        terrainFile.ReadByte(desc.m_byTerrainKind);
    }
    return 1;
}
