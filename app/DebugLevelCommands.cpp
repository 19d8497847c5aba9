#include "app/DebugLevelCommands.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CodePage.h"
#include "core/ConsoleNames.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"

#include <string>

namespace
{

constexpr int32_t LandPattern = 4865;
constexpr int32_t MissionPattern = 4866;

// A name that a command writes under: inside the output folder only.
bool WritableName(const char* name)
{
    if (name != nullptr && CSWDFileSystem::IsSafeRelativeName(name))
        return true;
    TraceLog("Console: refused the file name \"%s\" (outside the output folder)\n", name != nullptr ? name : "");
    return false;
}

// The virtual path of a level file of that name; empty when the file system has none.
CStr FindLevelFile(int32_t patternId, const char* name)
{
    CStr path;
    if (name == nullptr || *name == 0)
        return path;
    FormatResourcePath(path, patternId, nullptr, name);
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(path.c_str(), info) == nullptr)
        path = CStr();
    return path;
}

} // namespace

int32_t ConsoleLoadMission(const char* name)
{
    return CGame::LoadLevel(FindLevelFile(MissionPattern, name).c_str());
}

int32_t ConsoleSaveLevel(const char* name)
{
    return WritableName(name) ? CGame::SaveLevel(name, nullptr, 0) : 0;
}

int32_t ConsoleLoadTerrain(const char* name)
{
    return CGame::LoadTerrainLevel(FindLevelFile(LandPattern, name).c_str());
}

int32_t ConsoleSaveTerrain(const char* name)
{
    return WritableName(name) ? CGame::SaveTerrain(name, nullptr, 0) : 0;
}

int32_t ConsoleSaveGame(const char* text)
{
    std::string words[2];
    if (ScanArgs(text, "%s %s", nullptr, words) < 1 || !WritableName(words[0].c_str()))
        return 0;
    CWStr description;
    for (const char c : words[1])
        description += AnsiToWideChar(static_cast<uint8_t>(c));
    return CGame::SaveGame(words[0].c_str(), description, 1, 1, nullptr, 0);
}

int32_t ConsoleLoadGame(const char* name)
{
    return WritableName(name) ? CGame::LoadGame(name, 1, 0, 0) : 0;
}

void RegisterDebugLevelCommands()
{
    namespace N = ConsoleNames;
    const auto text = RegisterTextCommand;
    text({N::LevelLoad}, ConsoleLoadMission, "Loads the level of that name.");
    text({N::LevelSave}, ConsoleSaveLevel, "Saves the level under that name.");
    text({N::TerrainLoad}, ConsoleLoadTerrain, "Loads the terrain of that name.");
    text({N::TerrainSave}, ConsoleSaveTerrain, "Saves the terrain under that name.");
    text({N::GameSave}, ConsoleSaveGame, "Saves the game: \"file description\".");
    text({N::GameLoad}, ConsoleLoadGame, "Loads the saved game of that name.");
}
