#pragma once

#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/StringTable.h"

#include <cstdint>
#include <vector>

class CIfListBox;
class CRPGCharacterData;
class CRPGCharacterStore;
struct CRPGCharacterList;

// The player profiles: every player of the machine has one, kept as "Players\<folder>\UserInfo.dat" (one zlib
// stream, level 6) with the name, the lobby account, the text screens seen, the campaigns switched on (list A) and
// off (list B), the single-player and network character stores, the settings record and a few values written back
// as they were read. Saved games go into sub-folders of the profile's folder. Exactly one profile is current; its
// state lives for the whole process. Main thread and game thread, never at once.
class CPlayerProfile
{
public:
    // The first word of every profile file; a file of another version is no profile.
    static constexpr uint32_t FileVersion = 0x06004955;

    // The path of the first valid profile file (file-system order) whose stored name equals the name exactly (same
    // UTF-16 units); empty when none does.
    static void FindProfileFile(CStr& out, const CWStr& name);
    // Whether a name may be a new profile's: not empty, not starting with "#", "$", "%" or "@", no "<" in it.
    static int32_t IsValidNewName(const CWStr& name);
    // The path of a new profile's file: the name in 8-bit form ("-" for characters it cannot hold), "_" when empty,
    // each of \ / : * ? " < > | turned into "_", and so are dots and blanks at its start and end (a folder never
    // leaves "Players"); "01", "02" ... added to that folder name while a file of the path exists.
    static void MakeProfilePath(CStr& out, const CWStr& name);
    // Writes a new profile's file: 1 when written. Refused (0) in a benchmark run, for a name that is empty, exists,
    // starts with "#", "$", "%" or "@" or holds "<". Empties the in-memory lists and stores and resets the settings;
    // the new profile is not current (the caller loads it). Writes "LastPlayer".
    static int32_t Create(const CWStr& name);
    // Makes the profile of that name current: 1, or 0 when there is none or its file does not read (the members
    // read so far keep what was read). The settings record is applied only from a whole read. Writes "LastPlayer".
    static int32_t Load(const CWStr& name);
    // Rewrites the current profile's file; 0 in a benchmark run and when its file is gone (Save never creates a
    // file). The lobby password is never written (its field stays empty).
    static int32_t Save();
    // Adds the profile files that earlier runs left in the output folder to the file system (start-up).
    static void MountProfileFiles();
    // Removes the folder that holds a profile file, with everything in it, from the disk (links are removed, never
    // followed) and from the file system; only a folder strictly below "Players" of the output folder.
    static void Delete(const char* profileFile);

    // Fills a list with the names of the profiles (file-system order) and selects the line of the last player
    // (scrolled into view), else the first line.
    static void FillProfileList(CIfListBox* list);

    // The current profile's name (empty before the first load) and folder ("Players\<folder>\"; empty before).
    static CWStr GetCurrentName();
    static const CStr& GetFolderPath();

    static const CStrArray& GetSeenTextScreens();
    // The index of the name in the seen text screens; a new name is appended and the profile saved.
    static int32_t AddSeenTextScreen(const CStr& name);

    // The campaign lists (names compare without case; no save here).
    static void AddToNameListA(const CStr& name);
    static void RemoveFromNameListA(const CStr& name);
    static int32_t IsInNameListA(const CStr& name);
    static void AddToNameListB(const CStr& name);
    static void RemoveFromNameListB(const CStr& name);
    static int32_t IsInNameListB(const CStr& name);
    // Moves a name to list A (disabled 0) or list B (1): out of the other list, into its own unless there.
    static void MoveToNameList(const CStr& name, int32_t disabled);
    static const CStrArray& GetNameListA();
    static const CStrArray& GetNameListB();

    // The character stores (null while no profile is current) and the one that applies now.
    static CRPGCharacterStore* GetRPGCharacterStores();
    static CRPGCharacterList* GetRPGCharacterStore();
    // The store that applies becomes a copy of the list; with save set the profile is saved, or in a lobby game the
    // lobby store is uploaded (at once with force, else when the last upload is more than five minutes old).
    static void SetRPGCharacterStore(const CRPGCharacterList& list, int32_t save, int32_t force);
    // Stores one character into the store that applies (never adds one; onlyIfNewer keeps a stored copy of more
    // experience), then as SetRPGCharacterStore. 1 when the store changed.
    static int32_t StoreRPGCharacter(const CRPGCharacterData& record, int32_t save, int32_t force, int32_t onlyIfNewer);
    // The next upload of the lobby store is never held back (a game starts or is loaded).
    static void ResetUploadTimer();

    // The online lobby's login: the account is written with the profile and after each character list; the
    // password stays in memory for the session only.
    static void SetLobbyLogin(const CStr& account, const CStr& password);
    static const CStr& GetLobbyAccountName();
    static const CStr& GetLobbyPassword();

    // The current profile's save folder for a campaign group (255 network games, 1 to 254 a campaign group, 0
    // single games) and the role-playing rules: "Network-RPG" or "Network-RTS", "Campaigns<n>", "RPG" or "Skirmish"
    // below the profile's folder, ending with a backslash. The plain form takes the group of the front end's menu
    // and the game's rules.
    static CStr GetSaveFolderFor(int32_t campaignGroup, int32_t rpg);
    static CStr GetSaveFolder();

    // Back to the start-up state: no profile current, every member empty (tests).
    static void Forget();
};

// The stored names of the valid profile files, in file-system order (empty names left out).
std::vector<CWStr> ListPlayerProfiles();

// Creates a profile of that name (CPlayerProfile::Create); 0 on failure.
int32_t CreatePlayerProfile(const CWStr& name);

// "LastPlayer" of the "Interface" settings: the name of the profile last created or loaded. Read from the user's
// settings, then the machine's; only a string value counts, anything else reads as empty. Written to the user's
// settings in the 8-bit form (characters it cannot hold become "-").
CStr ReadLastPlayerName();
void WriteLastPlayerName(const CWStr& name);

// The interface set of the game view: the one the player chose in the settings, else "InterfaceINGAME2" in a
// role-playing game and "InterfaceINGAME" in any other.
CStr GetInGameInterfaceName();
const CStr& GetInterfaceNameOverride();

// A string-table entry (at most 255 characters) formatted with the arguments.
template <class... Args>
CStr& FormatResourceString(CStr& out, int32_t id, const Args&... args)
{
    char format[256];
    LoadResourceString(id, format, static_cast<int32_t>(sizeof(format)));
    out = StrFormat(format, args...);
    return out;
}
