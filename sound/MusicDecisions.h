#pragma once

#include "core/CStrArray.h"

#include <cstdint>

// Music packs: records of the parameter database whose words are name patterns of tracks ("*" and "?" allowed,
// null for none). A pattern p stands for every file "Music\p.tws" the file system finds. The race record names its
// pack; record 1 of the pack category is the common soundtrack.
namespace MusicPackWords
{
inline constexpr int32_t Menu = 0;
// The statistics after a game: word 1 when the statistics flag is set, word 2 otherwise.
inline constexpr int32_t StatisticsFlagged = 1;
inline constexpr int32_t Statistics = 2;
// Up to eight patterns of each list.
inline constexpr int32_t FirstDay = 3;
inline constexpr int32_t FirstNight = 11;
inline constexpr int32_t FirstBattle = 19;
inline constexpr int32_t PatternsPerList = 8;
inline constexpr int32_t Count = 27;
} // namespace MusicPackWords

// "SoundTrackType": which pack a race uses.
enum ESoundTrackType : int32_t
{
    SoundTrackAutomatic = 1,
    SoundTrackRace = 2,
    SoundTrackCommon = 3
};

// The music pack record id a race uses, by the "SoundTrackType" setting and the game that runs. With the use flag
// set the automatic choice takes the common pack when the flag value is non-zero; otherwise it takes the common pack
// for menus (menu set, the main menu's background scene, campaign and menu game kinds, role-playing games) and the
// race's own for real-time single and network games. -1 when the race has no record or names no pack.
int32_t MusicPackFor(int32_t race, int32_t useFlag, int32_t flagValue, int32_t menu);

// Appends the track files of a pattern in the order the file system finds them; a null or empty pattern adds none.
void AddMusicTracks(const char* pattern, CStrArray& list);

// Empties the three lists and fills them from the day, night and battle patterns of a pack; a pack id that names
// no record leaves them empty.
void FillMusicLists(int32_t packId, CStrArray& day, CStrArray& night, CStrArray& battle);

// The pattern of a word of a pack, null when the pack or the word has none.
const char* MusicPackPattern(int32_t packId, int32_t word);

class CMusicManager;

// The music manager's decisions (the controller's record, played through the music layer).
void MusicManagerSetRace(CMusicManager& manager, int32_t race);
void MusicManagerStep(CMusicManager& manager, int32_t force);
// The next track of a list (1 day, 2 night, 3 battle), round-robin from the first; an empty list plays nothing.
void MusicManagerPlayNext(CMusicManager& manager, int32_t list);
void MusicManagerPlayCustomTrack(CMusicManager& manager, const char* file);
// After a load: the lists from the files, and the next step starts music.
void MusicManagerLoaded(CMusicManager& manager);
void MusicManagerGone(CMusicManager& manager);
// Fills the manager's three lists from its race's pack (positions stay).
void MusicManagerFillLists(CMusicManager& manager);

// The menu music: a random track of the first race's menu pattern, looping. A repeated call with the state last
// asked for leaves a looping track alone.
void PlayStateMusicOf(int32_t state);
// The lobby's switch of the menu music: off fades the music out and holds it.
void SetStateMusicEnabled(int32_t on);
int32_t IsStateMusicEnabled();
// After a game: the statistics track of the race (or of the first race when it has no record).
void PlayStatisticsMusic(int32_t race, int32_t flag);
// The in-game music switch's effect on the controller's manager or on the menu music.
void MusicSwitchChanged(int32_t on);
// A new track type: the manager of the controller takes its lists again.
void MusicTrackTypeChanged();
// The state value PlayStateMusicOf remembers (-1 none).
int32_t& RememberedMusicState();
