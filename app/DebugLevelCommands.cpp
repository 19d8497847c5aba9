/*
 * Turns names typed at the console into loads and saves of missions, terrains and games through
 * CGame. A name first has to pass WritableName. For missions and terrains, FindLevelFile then
 * builds a path and asks the file system for the file's identity, because those two load by GUID.
 * Saves and saved games go by the name itself. RegisterDebugLevelCommands ties the functions to
 * their console names.
 */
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

// Path patterns that FindLevelFile fills in with the bare name: this one for terrains, the next
// for missions.
constexpr int32_t LandPattern = 4865;
constexpr int32_t MissionPattern = 4866;

// A name that a command reads or writes under: inside the data and output folders only.
bool WritableName(const char* name)
{
    if (name != nullptr && CSWDFileSystem::IsSafeRelativeName(name))
        return true;
    // Printing a null through %s is undefined, so a null name is logged as empty text.
    TraceLog("Console: refused the file name \"%s\" (outside the game's folders)\n", name != nullptr ? name : "");
    return false;
}

// The identity of the level file of that name; all zero when the file system has none (or it has no identity).
CGuid FindLevelFile(int32_t patternId, const char* name)
{
    // Null and empty names leave before WritableName, so they put no refusal in the log.
    if (name == nullptr || *name == 0 || !WritableName(name))
        return CGuid();
    CStr path;
    FormatResourcePath(path, patternId, nullptr, name);
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(path.c_str(), info) == nullptr || info.guid.Get() == nullptr)
    {
        TraceLog("Console: no level file \"%s\"\n", path.c_str());
        return CGuid();
    }
    return info.guid->GetGuid();
}

// A console load goes to the first free world slot, beside the worlds already there.
int32_t FirstFreeWorldSlot()
{
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        if (CGame::GetWorld(slot) == nullptr)
            return slot;
    }
    // With every slot taken the answer is slot 0.
    return 0;
}

} // namespace

int32_t ConsoleLoadMission(const char* name)
{
    return CGame::LoadLevel(FindLevelFile(MissionPattern, name), nullptr, 0, FirstFreeWorldSlot(), 0);
}

int32_t ConsoleSaveLevel(const char* name)
{
    return WritableName(name) ? CGame::SaveLevel(name, CGuid(), 0) : 0;
}

int32_t ConsoleLoadTerrain(const char* name)
{
    const CGuid land = FindLevelFile(LandPattern, name);
    return land.IsSet() ? CGame::LoadTerrainLevel(land, 0) : 0;
}

int32_t ConsoleSaveTerrain(const char* name)
{
    return WritableName(name) ? CGame::SaveTerrain(name, CGuid(), 0) : 0;
}

int32_t ConsoleSaveGame(const char* text)
{
    std::string words[2];
    // One word is enough: without a second the description stays empty.
    if (ScanArgs(text, "%s %s", nullptr, words) < 1 || !WritableName(words[0].c_str()))
        return 0;
    CWStr description;
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 goes in as 233, not -23.
    for (const char c : words[1])
        description += AnsiToWideChar(static_cast<uint8_t>(c));
    return CGame::SaveGame(words[0].c_str(), description);
}

int32_t ConsoleLoadGame(const char* name)
{
    return WritableName(name) ? CGame::LoadGame(name) : 0;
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
