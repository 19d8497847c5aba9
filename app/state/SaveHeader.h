#pragma once

#include "core/ArrayTypes.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CStr.h"
#include "core/CSystemTime.h"
#include "core/CWStr.h"

#include <cstdint>
#include <vector>

class CStream;

// The version word of saved games: 'G' 'S', major version 60 in byte 2, minor version 0 in byte 3.
inline constexpr uint32_t SaveVersionWord = 0x003C5347;

// The answers of ReadSaveHeader and of the checks built on it.
enum : int32_t
{
    SaveHeaderGood = 0,
    SaveHeaderLandChanged = 1,
    SaveHeaderBadVersion = 2,
    SaveHeaderLandMissing = 3,
    SaveHeaderDatabaseMissing = 4,
};

// A parameter database as a save lists it.
struct CSaveDatabaseEntry
{
    CGuid guid;
    CStr name;
    CWStr displayName;
    uint32_t typeWord = 0;
};

// What the load and save dialogs show of a save, read from its first row.
struct CSaveHeaderInfo
{
    uint32_t version = 0;
    CWStr description;
    CSystemTime time;
    CWStr missionTitle;
    uint32_t playedTicks = 0;
    // The databases as stored, and those to load (after the checks) in order.
    std::vector<CSaveDatabaseEntry> storedDatabases;
    CRecord16Array databases;
    CGuid terrainSet;
    int32_t playerCount = 0;
    int32_t worldCount = 0;
    std::vector<CStr> landNames;
    std::vector<CGuid> landGuids;
    std::vector<CInt4> worldRects;
    // The display name of a missing database (code 4).
    CStr missingName;
};

// One player of a saved game as network play sees it.
struct CSavePlayerEntry
{
    uint32_t present = 0;
    CWStr name;
    CWStr characterName;
    CGuid characterId;
};

// The players record of a save: who played it, for network games and their joins.
struct CSavePlayersRecord
{
    static constexpr int32_t Players = 16;
    uint32_t network = 0;
    CWStr description;
    CGuid guid;
    uint32_t rpg = 0;
    int32_t localPlayer = -1;
    CSavePlayerEntry players[Players];

    void Clear() { *this = CSavePlayersRecord(); }
};

// What the dialogs read of a save file. ReadSaveTitle: 1 with the description and time, 0 when the file cannot be
// opened. ReadSaveInfo: 0 when it cannot be opened, the header code when it is 2 or 4 (the record cleared), else 1
// with the players record. ReadNetSaveInfo: the header code (3 with the file name as missing name when it cannot be
// opened); the players record is read for codes 0, 1 and 3.
int32_t ReadSaveTitle(const char* name, CSystemTime& time, CWStr& description);
int32_t ReadSaveInfo(const char* name, CSystemTime& time, CWStr& description, CSavePlayersRecord& record);
int32_t ReadNetSaveInfo(const char* name, CStr& missingName, CSavePlayersRecord& record);

// A network save that this machine can take part in: the game's GUID and the local player who saved it.
struct CNetSaveEntry
{
    CGuid guid;
    int32_t localPlayer = -1;

    friend bool operator==(const CNetSaveEntry&, const CNetSaveEntry&) = default;
};
// The saves of the network save folder of a game type (0 strategy, else role-playing) whose header code is 0, in the
// order the file system finds them.
void ListNetworkSaves(int32_t gameType, std::vector<CNetSaveEntry>& list);

// The UTC clock that save times come from; tests and tools set a fixed one (null: the system clock).
using SaveClockFunction = CSystemTime (*)();
void SetSaveClock(SaveClockFunction clock);
CSystemTime GetSaveClockTime();

// Row 1: writes the header of the running game; reads one back and checks what it lists against the file system.
void WriteSaveHeader(CStream& stream, const CWStr& description);
int32_t ReadSaveHeader(CStream& stream, CSaveHeaderInfo& info);
// Only the fields, unchecked against the file system (a tool's view): 0 for another version or a damaged header.
int32_t ReadSaveHeaderFields(CStream& stream, CSaveHeaderInfo& info);
// Row 2: the record of the running game (network flag from the game state), written; a record written and read.
void WriteGamePlayersRecord(CStream& stream, const CWStr& description, const CGuid* guid);
void WriteSavePlayersRecord(CStream& stream, const CSavePlayersRecord& record);
void ReadSavePlayersRecord(CStream& stream, CSavePlayersRecord& record);

// The title of the running mission and the ticks played (the step counter).
void GetMissionTitle(CWStr& title, uint32_t& playedTicks);
// The played time of a save: minutes and seconds below an hour, else hours, minutes and seconds (30 ticks a second).
CWStr FormatPlayedTime(uint32_t ticks);
// Replaces the text by the mission title, a blank and the played time.
void FormatSaveTime(CWStr& text);

// The quick save's description: the quick-save prefix and FormatSaveTime.
void QuickSaveDescription(CWStr& text);

// Save names: the save folder of the current profile and game type, a backslash, six digits and ".sav".
CStr MakeSaveName(int32_t number);
// The number that starts the part of a name between its last backslash and its last '.', -1 when there is none.
int32_t ParseSaveNumber(const char* name);
// The number of the next save of a ring of saves base .. base + slots - 1: the first free slot, whose follower (slot 0
// after the last) is deleted so that the free slot shows where the ring stands; slot 0 when every slot is taken.
int32_t ChooseRingSlot(int32_t base, int32_t slots);
// The player's own saves are numbered below this; the quick saves' ring starts at it.
inline constexpr int32_t OwnSaveLimit = 20000;
// The number of a new own save among the numbers in use (other numbers ignored): one more than the highest, or,
// when that would reach OwnSaveLimit, the lowest number below it not in use; -1 when every number is taken.
int32_t ChooseOwnSaveNumber(const std::vector<int32_t>& used);
// The thumbnail of a save: its name with the extension replaced by ".jpg" (empty for a name without '.').
CStr MakeThumbnailName(const char* name);
