#include "sound/MusicDecisions.h"

#include "app/state/GameFlowValues.h"
#include "core/CSWDFileSystem.h"
#include "core/ResourcePath.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "sound/SoundSettings.h"

namespace
{

// The file pattern of music tracks in the "Music" folder.
constexpr int32_t kStrMusicTrack = 6401;

// Record 1 of the pack's category: the common soundtrack.
int32_t CommonPackOf(int32_t packId)
{
    return static_cast<int32_t>((static_cast<uint32_t>(packId) & 0xFFFF0000u) | 1u);
}

int32_t RecordsInCategoryOf(int32_t packId)
{
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (packId >> 16) & 0x7FFF;
    return category < categories.GetSize() ? categories[category].GetCount() : 0;
}

// The common pack suits menus, campaigns and role-playing games; a real-time single or network game and the level
// editor use the race's own.
bool AutomaticChoosesCommon(int32_t useFlag, int32_t flagValue, int32_t menu)
{
    if (useFlag != 0)
        return flagValue != 0;
    if (menu != 0 || g_bMenuScene.load() != 0)
        return true;
    switch (g_nGameKind.load())
    {
    case GameStateCampaign:
    case GameStateFrontEnd:
    case GameStateStartUp:
        return true;
    case GameStateSingle:
    case GameStateNetwork:
        return g_bRPGGame.load() != 0;
    default:
        return false;
    }
}

} // namespace

int32_t MusicPackFor(int32_t race, int32_t useFlag, int32_t flagValue, int32_t menu)
{
    const CParRecord* record = CParamDatabase::Instance().GetRaceRecord(race);
    if (record == nullptr)
        return -1;
    const int32_t id = record->GetIntOr(RaceInfoFields::MusicPackType, -1);
    if (id == -1 || RecordsInCategoryOf(id) <= 1)
        return id;
    switch (GetMusicTrackType())
    {
    case SoundTrackCommon:
        return CommonPackOf(id);
    case SoundTrackAutomatic:
        return AutomaticChoosesCommon(useFlag, flagValue, menu) ? CommonPackOf(id) : id;
    default:
        return id;
    }
}

void AddMusicTracks(const char* pattern, CStrArray& list)
{
    if (pattern == nullptr || pattern[0] == '\0')
        return;
    CStr files;
    FormatResourcePath(files, kStrMusicTrack, nullptr, pattern);
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    CStr name;
    const int handle = fileSystem.FindFirst(files, name);
    if (handle < 0)
        return;
    do
        list.Add(name);
    while (fileSystem.FindNext(handle, name) == 0);
    fileSystem.FindClose(handle);
}

const char* MusicPackPattern(int32_t packId, int32_t word)
{
    const CParRecord* pack = CParamDatabase::Instance().GetRecord(packId);
    return pack != nullptr ? pack->GetText(word) : nullptr;
}

void FillMusicLists(int32_t packId, CStrArray& day, CStrArray& night, CStrArray& battle)
{
    day.RemoveAll();
    night.RemoveAll();
    battle.RemoveAll();
    for (int32_t i = 0; i < MusicPackWords::PatternsPerList; ++i)
    {
        AddMusicTracks(MusicPackPattern(packId, MusicPackWords::FirstDay + i), day);
        AddMusicTracks(MusicPackPattern(packId, MusicPackWords::FirstNight + i), night);
        AddMusicTracks(MusicPackPattern(packId, MusicPackWords::FirstBattle + i), battle);
    }
}
