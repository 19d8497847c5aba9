/*
 * Chooses the music track and posts it to the music layer. A race's record leads to a pack, the
 * pack's words are name patterns, and the files found for them fill the day, night and battle
 * lists of a CMusicManager. MusicManagerStep then moves between those lists, a custom track and
 * silence, and takes tracks from a list through MusicManagerPlayNext. Menu and statistics music
 * bypass the lists: they set the loop flag and play a random track of one pattern. The switch for
 * menu music and the remembered menu state are shared by the functions in the second half.
 */
#include "sound/MusicDecisions.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CSWDFileSystem.h"
#include "core/GameRandom.h"
#include "core/ResourcePath.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "players/CLocalPlayer.h"
#include "players/CMusicManager.h"
#include "sound/Music.h"
#include "sound/Sound.h"
#include "sound/SoundSettings.h"

#include <algorithm>

namespace
{

// The file pattern of music tracks in the "Music" folder.
constexpr int32_t kStrMusicTrack = 6401;

// Record 1 of the pack's category: the common soundtrack.
int32_t CommonPackOf(int32_t packId)
{
    // The high half of the id, which holds the category, is kept and the low half becomes 1:
    // 0x00050007 gives 0x00050001.
    return static_cast<int32_t>((static_cast<uint32_t>(packId) & 0xFFFF0000u) | 1u);
}

int32_t RecordsInCategoryOf(int32_t packId)
{
    // The category sits in bits 16 to 30, so 0x00050007 belongs to category 5. The mask drops the
    // sign bit, which keeps the index from going negative, and a category past the table counts as
    // having no records.
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    const int32_t category = (packId >> 16) & 0x7FFF;
    return category < categories.GetSize() ? categories[category].GetCount() : 0;
}

// The common pack suits menus, campaigns and role-playing games; a real-time single or network game and the level
// editor use the race's own.
bool AutomaticChoosesCommon(int32_t useFlag, int32_t flagValue, int32_t menu)
{
    // With the use flag set, the flag value alone decides and neither scene nor game kind is
    // looked at. PlayStatisticsMusic calls it this way with the role-playing flag.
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
    // With at most one record in the category the track type setting is not consulted and the id
    // goes back as it is, -1 included.
    if (id == -1 || RecordsInCategoryOf(id) <= 1)
        return id;
    switch (GetMusicTrackType())
    {
    case SoundTrackCommon:
        return CommonPackOf(id);
    case SoundTrackAutomatic:
        return AutomaticChoosesCommon(useFlag, flagValue, menu) ? CommonPackOf(id) : id;
    // SoundTrackRace and any setting value not listed above keep the race's own pack.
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
    // FindFirst has already delivered the first name, so it is added before FindNext is asked for
    // another.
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
    // The lists take words 3 to 10, 11 to 18 and 19 to 26: the last round, i = 7, reads words 10,
    // 18 and 26.
    for (int32_t i = 0; i < MusicPackWords::PatternsPerList; ++i)
    {
        AddMusicTracks(MusicPackPattern(packId, MusicPackWords::FirstDay + i), day);
        AddMusicTracks(MusicPackPattern(packId, MusicPackWords::FirstNight + i), night);
        AddMusicTracks(MusicPackPattern(packId, MusicPackWords::FirstBattle + i), battle);
    }
}

namespace
{

// Seconds since the last battle note after which the lists return to peace.
constexpr int32_t BattleHoldSeconds = 4;
constexpr int32_t BattleResumeSeconds = 3;
constexpr int32_t StepsPerDecision = 60;
// Day fractions below and above these are night.
constexpr int32_t NightBefore = 64;
constexpr int32_t NightAfter = 202;

int32_t g_stateMusicEnabled = 1;
int32_t g_rememberedState = -1;

bool MusicPlays()
{
    return MusicIsPlaying() != 0;
}

bool IsNight()
{
    // Both comparisons are strict, so 64 and 202 still count as day, while 63 and 203 are night.
    const int32_t fraction = GetDayTimeFraction();
    return fraction < NightBefore || fraction > NightAfter;
}

int32_t SecondsSince(int32_t tick)
{
    // A rate of 0 is raised to 1 to avoid a division by zero, and the subtraction is done in 64
    // bits so that it cannot overflow. The result is cut to whole seconds: 99 ticks at a rate of
    // 20 give 4, which is not yet above BattleHoldSeconds.
    const uint32_t rate = std::max<uint32_t>(g_nGameRate.load(), 1u);
    return static_cast<int32_t>((static_cast<int64_t>(g_nGameTick.load()) - tick) / static_cast<int64_t>(rate));
}

void PlayPeace(CMusicManager& manager)
{
    MusicManagerPlayNext(manager, IsNight() ? CMusicManager::PlayingNight : CMusicManager::PlayingDay);
}

int32_t FirstRaceWithRecord()
{
    const CParamDatabase& database = CParamDatabase::Instance();
    const int32_t count = database.GetRaceTable().GetSize();
    for (int32_t race = 0; race < count; ++race)
    {
        if (database.GetRaceRecord(race) != nullptr)
            return race;
    }
    return -1;
}

// A random track of a pattern, looping, as menu music.
void PlayRandomTrackOf(const char* pattern)
{
    if (pattern == nullptr || pattern[0] == '\0')
        return;
    CStrArray tracks;
    AddMusicTracks(pattern, tracks);
    if (tracks.GetSize() == 0)
        return;
    // The looping comes from the callers, which call MusicSetLoop(1) before they get here.
    MusicPlay(tracks[CrtRandom() % tracks.GetSize()].c_str(), 0, 0, 1);
}

} // namespace

// Handed out by reference, so a caller can set the value that PlayStateMusicOf compares with as
// well as read it.
int32_t& RememberedMusicState()
{
    return g_rememberedState;
}

void MusicManagerFillLists(CMusicManager& manager)
{
    FillMusicLists(MusicPackFor(manager.m_nRace, 0, 0, 0), manager.m_aDayTracks, manager.m_aNightTracks,
                   manager.m_aBattleTracks);
}

void MusicManagerSetRace(CMusicManager& manager, int32_t race)
{
    if (g_bMenuScene.load() != 0)
        return;
    // Done before the races are compared, so looping ends even when the race stays the same.
    MusicSetLoop(0);
    if (race == manager.m_nRace)
        return;
    // The record takes the race and forgets the picks and the battle.
    manager.ResetForRace(race);
    // Race 0 gets no tracks of its own here; MusicManagerLoaded makes the same exception.
    if (race != 0)
        MusicManagerFillLists(manager);
}

void MusicManagerPlayNext(CMusicManager& manager, int32_t list)
{
    CStrArray* tracks = nullptr;
    int32_t* position = nullptr;
    switch (list)
    {
        case CMusicManager::PlayingDay:
            tracks = &manager.m_aDayTracks;
            position = &manager.m_nDayIndex;
            break;
        case CMusicManager::PlayingNight:
            tracks = &manager.m_aNightTracks;
            position = &manager.m_nNightIndex;
            break;
        case CMusicManager::PlayingBattle:
            tracks = &manager.m_aBattleTracks;
            position = &manager.m_nBattleIndex;
            break;
        default:
            return;
    }
    // The position moves on before the track is taken. With 3 tracks, position 2 wraps to 0, and
    // -1 also leads to 0, so such a start plays the first track. An empty list returns before any
    // field of the manager changes, so the caller still sees what was playing.
    const int32_t count = tracks->GetSize();
    if (count == 0)
        return;
    // A damaged save may hold any position: it is brought into the list first.
    *position = ((*position % count + count) % count + 1) % count;
    if (*position < 0)
        *position = 0;
    manager.m_nLastList = list;
    manager.m_nBattleRepeat = list == CMusicManager::PlayingBattle ? 1 : 0;
    manager.m_nLastIndex = *position;
    const CStr& file = (*tracks)[*position];
    // An empty name still uses up its position, but m_nPlaying changes only when a track is really
    // posted.
    if (!file.IsEmpty())
    {
        MusicPlay(file.c_str(), 0, 0, 0);
        manager.m_nPlaying = list;
    }
}

void MusicManagerStep(CMusicManager& manager, int32_t force)
{
    if (g_bMenuScene.load() != 0)
        return;
    if (IsMusicEnabled() == 0)
    {
        // The fading test keeps a fade already under way from being posted again at each step.
        if (MusicPlays() && MusicIsFading() == 0)
        {
            MusicReleaseOnStop();
            MusicFadeOut();
        }
        return;
    }
    // Movie music is left to finish; neither the countdown nor the battle flag is touched
    // meanwhile.
    if (MusicPlays() && MusicSnapshot().kind == MusicKindMovie)
        return;
    // Once set to 60, the countdown makes the next 60 steps return here, and the step after them
    // decides again. A non-zero force skips the wait.
    if (manager.m_nCountdown > 0 && force == 0)
    {
        --manager.m_nCountdown;
        return;
    }
    manager.m_nCountdown = StepsPerDecision;
    // Silence or force makes the manager forget what it was playing. A custom track that was
    // playing loses its name too, so it is not played a second time.
    if (!MusicPlays() || force != 0)
    {
        if (manager.m_nPlaying == CMusicManager::PlayingCustom)
            manager.m_strCustomTrack = CStr();
        manager.m_nPlaying = CMusicManager::PlayingNothing;
    }
    else if (manager.m_nPlaying == CMusicManager::PlayingBattle &&
             SecondsSince(manager.m_nBattleTick) > BattleHoldSeconds)
        PlayPeace(manager);
    // A battle noted since the last decision takes over from day, night or custom music, but a
    // battle track already playing is not restarted. The flag is cleared at each decision and must
    // be set again to count.
    if (manager.m_bBattle != 0 && manager.m_nPlaying != CMusicManager::PlayingBattle)
        MusicManagerPlayNext(manager, CMusicManager::PlayingBattle);
    manager.m_bBattle = 0;
    if (manager.m_nPlaying != CMusicManager::PlayingNothing)
        return;
    // A name is still here if a battle took over from the custom track, so that track gets its
    // turn again once the manager has nothing playing.
    if (!manager.m_strCustomTrack.IsEmpty())
    {
        manager.m_nPlaying = CMusicManager::PlayingCustom;
        MusicReleaseOnStop();
        MusicStop();
        MusicPlay(manager.m_strCustomTrack.c_str(), 0, 0, 0);
        return;
    }
    // A tick of -1 means no battle was noted. When silence is found 1 to 3 whole seconds after the
    // battle tick, another battle track follows; at 0, or from 4 on, day or night music is chosen.
    const int32_t since = manager.m_nBattleTick == -1 ? 0 : SecondsSince(manager.m_nBattleTick);
    if (manager.m_nBattleTick == -1 || since <= 0 || since > BattleResumeSeconds)
        PlayPeace(manager);
    else
        MusicManagerPlayNext(manager, CMusicManager::PlayingBattle);
}

void MusicManagerPlayCustomTrack(CMusicManager& manager, const char* file)
{
    if (IsMusicEnabled() == 0 || file == nullptr)
        return;
    // Release-on-stop must come before the stop, since a stop without it starts the current track
    // again.
    MusicReleaseOnStop();
    MusicStop();
    manager.m_strCustomTrack = file;
    MusicPlay(file, 0, 0, 0);
    manager.m_nPlaying = CMusicManager::PlayingCustom;
}

void MusicManagerLoaded(CMusicManager& manager)
{
    if (manager.m_nRace != 0)
        MusicManagerFillLists(manager);
    // The next step starts music that suits the loaded game.
    manager.m_nCountdown = 0;
    MusicSetLoop(0);
}

void MusicManagerGone(CMusicManager&)
{
    MusicReleaseOnStop();
    MusicSetLoop(0);
    MusicFadeOut();
}

void PlayStateMusicOf(int32_t state)
{
    if (g_stateMusicEnabled == 0)
        return;
    // A track that is fading out does not count as running music, so a new one is chosen even for
    // the same state.
    if (MusicPlays() && MusicIsFading() == 0 && (MusicGetLoop() != 0 || g_bMenuScene.load() != 0) &&
        state == g_rememberedState)
        return;
    g_rememberedState = 0;
    const int32_t race = FirstRaceWithRecord();
    if (race < 0)
        return;
    const int32_t pack = MusicPackFor(race, 0, 0, 1);
    MusicSetLoop(1);
    PlayRandomTrackOf(MusicPackPattern(pack, MusicPackWords::Menu));
}

void SetStateMusicEnabled(int32_t on)
{
    // Set before the branches, because PlayStateMusicOf returns at once while the switch is off.
    g_stateMusicEnabled = on != 0 ? 1 : 0;
    if (on == 0)
    {
        MusicReleaseOnStop();
        MusicSetLoop(0);
        MusicFadeOut();
    }
    else if (g_nGameState.load() == GameStateFrontEnd)
        PlayStateMusicOf(0);
}

int32_t IsStateMusicEnabled()
{
    return g_stateMusicEnabled;
}

void PlayStatisticsMusic(int32_t race, int32_t flag)
{
    const CParamDatabase& database = CParamDatabase::Instance();
    const int32_t rpg = g_bRPGGame.load();
    const char* pattern = nullptr;
    if (race >= 0 && race < database.GetRaceTable().GetSize() && database.GetRaceRecord(race) != nullptr)
    {
        // Forgetting the menu state keeps a later PlayStateMusicOf(0) from taking this looping
        // statistics track for menu music and leaving it on.
        g_rememberedState = -1;
        const int32_t pack = MusicPackFor(race, 1, rpg, 0);
        MusicSetLoop(1);
        pattern = MusicPackPattern(pack, flag != 0 ? MusicPackWords::StatisticsFlagged : MusicPackWords::Statistics);
    }
    else
    {
        const int32_t first = FirstRaceWithRecord();
        if (first < 0)
            return;
        const int32_t pack = MusicPackFor(first, 1, rpg, 0);
        MusicSetLoop(1);
        pattern = MusicPackPattern(pack, MusicPackWords::Menu);
    }
    PlayRandomTrackOf(pattern);
}

void MusicSwitchChanged(int32_t on)
{
    const int32_t state = g_nGameState.load();
    CLocalPlayer* controller = CGame::GetLocalController();
    // The range test relies on the values from GameStateCampaign to GameStateNetwork lying
    // together in the enumeration.
    if (state >= GameStateCampaign && state <= GameStateNetwork && controller != nullptr)
    {
        // A zero countdown lets the next step decide at once, and with m_nPlaying cleared below it
        // goes on to choose a track.
        if (on != 0)
            controller->m_music.m_nCountdown = 0;
        else
            MusicFadeOut();
        controller->m_music.m_nPlaying = CMusicManager::PlayingNothing;
        return;
    }
    if (state != GameStateEditor)
        PlayStateMusicOf(g_rememberedState);
}

void MusicTrackTypeChanged()
{
    CLocalPlayer* controller = CGame::GetLocalController();
    // Only the lists change: the current track plays on, and positions that no longer fit are
    // wrapped by MusicManagerPlayNext.
    if (controller != nullptr && controller->m_music.m_nRace != 0)
        MusicManagerFillLists(controller->m_music);
}
