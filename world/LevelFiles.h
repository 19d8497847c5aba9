#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"
#include "world/CLevelInfo.h"

#include <cstdint>

class CStream;
class CSWDFile;
class CTexture;

// Mission (.mis) and level (.lnd) files. Each carries its magic in its entry's type word: two letters in the low 16
// bits ("MD" a mission, "LD" a level) and the version in the top byte. A type word below 0x10000 counts as absent;
// the file's body then starts with the magic word of an old version.
namespace LevelFiles
{

inline constexpr uint32_t MissionLetters = 0x444D;
inline constexpr uint32_t LandLetters = 0x444C;
inline constexpr uint32_t OldMissionWord = 0x0600444D;
inline constexpr uint32_t OldLandWord = 0x0300444C;
inline constexpr uint32_t MissionWord = 0x0C00444D;
inline constexpr uint32_t LandWord = 0x0600444C;
inline constexpr uint32_t TerrainWord = 0x05004454;
// Folder and name patterns in the string table.
inline constexpr int32_t LevelsFolder = 4864;
inline constexpr int32_t LandPattern = 4865;
inline constexpr int32_t MissionPattern = 4866;
inline constexpr int32_t TerrainPattern = 4356;

// The magic of a mission whose entry has this type word: the type word itself when it is "MD" of versions 7 to 12;
// for an absent type word the body's first word, which must be version 6. 0 when the file is refused (the body's
// word is read only when the type word is absent).
uint32_t ReadMissionMagic(uint32_t typeWord, CStream& body);
// The same for level files: a type word above 0x0400444B, or a body word of 0x0300444C.
uint32_t ReadLandMagic(uint32_t typeWord, CStream& body);
// The entry type word of a registered file (0 when the name is unknown).
uint32_t GetTypeWord(const char* name);

// The first fields of a level file's body behind its size: border, name and terrain id (a terrain name below
// version 4). ReadLandHead checks the border against the size.
struct SLandHead
{
    int32_t border = 16;
    CStr name;
    CGuid terrain;
};
int32_t ReadLandHead(CStream& stream, uint32_t magic, int32_t width, int32_t height, SLandHead& head);
// Whether a border leaves cells inside a map of that size: less than half its width and height.
inline bool BorderFits(int32_t border, int32_t width, int32_t height)
{
    return border >= 0 && border < width / 2 && border < height / 2;
}
void WriteLandHead(CStream& stream, int32_t width, int32_t height, const SLandHead& head);

// The id of the terrain data file of that name in "Terrains" (zero when missing).
CGuid FindTerrainByName(const char* name);

// A registered level file opened for reading and checked up to its layers: magic, size and head read. 0 when the
// file is missing or fails a check (problem then names why).
struct SOpenLand
{
    uint32_t magic = 0;
    int32_t width = 0;
    int32_t height = 0;
    SLandHead head;
    const char* problem = "";
};
int32_t OpenLand(CSWDFile& file, const char* name, SOpenLand& land);

} // namespace LevelFiles

// A level description as the menus and the game set-up see it, with what the level file adds.
class CLevelDesc : public CLevelInfo
{
public:
    CStr m_sLevelName;
    CGuid m_guidTerrain;
    CStr m_sTerrainFile;
    uint8_t m_byTerrainKind = 0;
};

// Loads the preview picture beside a level file (its path with the last three characters replaced by "bmp") into
// *texture, releasing the texture held there before (null when there is no picture). Answers 1.
int32_t LoadLevelPicture(const char* levelPath, CTexture** texture);

// Reads the description of the mission with that file id and checks its level file, without loading it. A version
// request above 0xFFFF must equal the mission's version in its top 16 bits; its low 16 bits go to the reader as
// flags. 1, or 0 on any failure.
int32_t ReadLevelInfo(const CGuid& mission, CLevelDesc& desc, uint32_t versionRequest);
