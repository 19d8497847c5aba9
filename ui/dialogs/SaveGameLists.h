#pragma once

#include "app/state/SaveHeader.h"
#include "core/CStr.h"
#include "core/CSystemTime.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/Network2/services/NetworkSetupService.h"

#include <array>
#include <cstdint>
#include <vector>

class CIfListBox;
class CSaveLoadDialog;
class CTexture;

// The saves of one save folder as a list of the load and save dialog shows them. A save is the file "%06d.sav" of
// its number in a save folder of the player's profile, its picture "%06d.jpg" beside it: below 20000 the player's
// own saves, 20000 to 20005 the quick saves' ring, 90000 to 90003 the autosaves' ring, 999999 the restart point of
// the mission, number + 100000 the restart point of a save (never listed). Main thread.

// The dialog's modes.
namespace SaveLoadMode
{
inline constexpr int32_t Save = 0;
inline constexpr int32_t Load = 1;
inline constexpr int32_t LoadOrQuit = 2;
inline constexpr int32_t LoadWithTabs = 3;
} // namespace SaveLoadMode

// The save numbers the lists know.
namespace SaveNumber
{
inline constexpr int32_t QuickFirst = 20000;
inline constexpr int32_t QuickSlots = 6;
inline constexpr int32_t QuickSortedLast = 39999;
inline constexpr int32_t AutoFirst = 90000;
inline constexpr int32_t AutoSlots = 4;
inline constexpr int32_t AutoSortedLast = 99999;
inline constexpr int32_t RestartPoints = 100000;
inline constexpr int32_t MissionRestart = 999999;
} // namespace SaveNumber

// The folder group of network saves.
inline constexpr int32_t NetworkSaveFolder = 255;

// One list: the folder it shows (campaign group 1 to 9, 0 the single games, 255 network; the role-playing rules) and
// its saves in display order, index i of every array belonging to the same save. numbers holds each save's number
// (-1 for a name that does not begin with one); the slot flags say which quick-save and autosave slots are taken.
struct CSaveFolderList
{
    int32_t campaignIndex = 0;
    int32_t rpg = 0;
    std::vector<CStr> fileNames;
    std::vector<CWStr> names;
    std::vector<CSavePlayersRecord> infos;
    std::vector<int32_t> available;
    std::vector<CSystemTime> times;
    std::vector<int32_t> numbers;
    std::array<bool, SaveNumber::QuickSlots> quickUsed{};
    std::array<bool, SaveNumber::AutoSlots> autoUsed{};

    int32_t GetCount() const { return static_cast<int32_t>(fileNames.size()); }
    bool IsValid(int32_t index) const { return index >= 0 && index < GetCount(); }
    // Empties the list (the folder stays).
    void Clear();
    // Takes a save out of every array.
    void RemoveAt(int32_t index);
};

// What decides which saves a list shows: the dialog's mode and, for the network set-up, the save lists of its
// players (a network list shows network saves only, every other list none).
struct SSaveListFilter
{
    int32_t mode = SaveLoadMode::Load;
    const NetSaveLists* playerSaveLists = nullptr;
};

// The save folder of a campaign group and game type in the player's profile, ending with a backslash.
CStr SaveFolderOf(int32_t campaignIndex, int32_t rpg);
// Fills the list with the saves of its folder in the order the file system finds them: the save dialog leaves out
// every number from 20000 on, the load dialogs the restart points (the load-or-quit dialog keeps the mission's,
// 999999). A save whose players record cannot be read is listed as a save of a game on this machine.
void ListSaveGames(const SSaveListFilter& filter, int32_t campaignIndex, int32_t rpg, CSaveFolderList& list);
// Puts the list into display order: own saves by number, then the quick saves from the oldest to the newest (the
// slots after the first free one, then those before it), the saves from 40000 to 89999 by name, the autosaves from
// the oldest to the newest, then 999999; names without a number among them by name.
void SortSaveGames(CSaveFolderList& list);
// Appends a line per save (an unavailable save of a network list in "translateNetworkDisabledSaveFormat") and
// answers the index of the newest save (the first of equal times; -1 for an empty list) and its time.
int32_t FillSaveListBox(CIfListBox& box, const CSaveFolderList& list, bool network, uint64_t& newestTime);
// Writes "_files_.txt" into the list's folder for people looking into it: the profile's name, then a line per save
// with its restart point; nothing when it cannot be written.
void WriteSaveListing(const CSaveFolderList& list);
// The file name of a new own save of the list's folder (see ChooseOwnSaveNumber); empty when every number is taken.
CStr BuildSaveFileName(const CSaveFolderList& list);

// A network save's player line: its player (and in a role-playing game the character) in the available form when a
// participant holds the save as that player, else in the not-available form.
CWStr FormatNetworkSavePlayer(const CSavePlayersRecord& info, int32_t slot, const NetSaveLists& lists);
// The text beside a network save: its date and time in the user's local time and format, the title, then the player
// who saved it and every other player of the first eight slots, a line each.
CWStr NetworkSavePlayersText(const CSavePlayersRecord& info, const CSystemTime& time, const NetSaveLists& lists);
// The date and time of a save in local time: the user's short date, a blank, hours and minutes.
CWStr FormatNetworkSaveDate(const CSystemTime& utc);

// The picture of a save: its JPEG in a new texture, else the default picture "Interface\DefaultSave.tex" (its frames
// kept at full detail, 256 x 192 of it used). The caller holds the texture (null only when even the default fails).
CTexture* LoadSavePicture(const CStr& fileName, int32_t& width, int32_t& height);
// The picture's place in the area: as large as fits, keeping its shape, centred across the other side.
SIfRect FitSavePicture(const SIfRect& area, int32_t width, int32_t height);

// The tabs of the tabbed load dialog: a page per campaign group with campaign scripts, the RPG page, the skirmish
// page unless the front end shows its role-playing main menu; the page with the newest save is selected.
void BuildSaveTabs(CSaveLoadDialog& dialog);
// A page's list box and folder list, filled; answers the newest time of the page.
uint64_t AddSaveListPage(CSaveLoadDialog& dialog, CIfDialog& page, int32_t campaignIndex, int32_t rpg);
// The picture of the selected save of a page (-1 the current one) in place of control 1446, and the player text of
// a network save.
void ShowSaveDescription(CSaveLoadDialog& dialog, int32_t fromInit, int32_t page);
void ShowNetworkSavePlayers(CSaveLoadDialog& dialog, int32_t page, int32_t line);
