#pragma once

#include "app/state/CGameSetupInfo.h"
#include "core/CGuid.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "world/LevelFiles.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CIfDialog;
class CCompiledScript;
class CScriptInstance;
class CTexture;
class CTextWindow;
class CRPGCharacterData;
struct SNetGameDescription;

// Control ids of the game set-up screen's template ("DIALOG0003") and the ones the screen makes itself.
namespace SetupControl
{
inline constexpr int32_t LevelList = 1297;
inline constexpr int32_t MapFrame = 1443;
inline constexpr int32_t GameType = 1316;
inline constexpr int32_t GameTypeLabel = 1502;
inline constexpr int32_t FirstOption = 1118;
inline constexpr int32_t FirstOptionLabel = 1357;
inline constexpr int32_t FirstSlotType = 1325;
inline constexpr int32_t FirstSlotChoice = 1342;
inline constexpr int32_t ChoiceHeading = 1447;
inline constexpr int32_t RandomPositions = 1363;
inline constexpr int32_t Start = 133;
inline constexpr int32_t CreateHero = 134;
inline constexpr int32_t Load = 16;
inline constexpr int32_t Back = 1;
inline constexpr int32_t Exit = 128;
inline constexpr int32_t TerrainText = 1157;
inline constexpr int32_t SizeText = 1341;
inline constexpr int32_t ZeroText = 1158;
inline constexpr int32_t MapPicture = 1600;
inline constexpr int32_t FirstStartSign = 1601;
// Events of the screen besides the dialog's own.
inline constexpr int32_t EventListSelection = 17;
inline constexpr int32_t EventHeroSelectionClosed = 1215;
} // namespace SetupControl

// The last settings of the screen as the settings store keeps them ("Save\SkirmishConfig" and
// "Save\SkirmishRPGConfig", binary, exactly 600 bytes): level and game-type file names (260 bytes each,
// zero-terminated), the three option selections, the eight slot types, the eight race or hero choices (-1: hidden)
// and the random-positions box.
struct SGameSetupSettings
{
    static constexpr int32_t Size = 600;
    static constexpr int32_t NameSize = 260;

    CStr level;
    CStr gameType;
    std::array<int32_t, 3> options = {-1, -1, -1};
    std::array<int32_t, 8> slotTypes = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 8> choices = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t randomPositions = 0;

    std::vector<uint8_t> Write() const;
    // False for a record of another size. The names end at their first zero byte or at 259 characters, so a
    // record without terminators reads no further than its field.
    static bool Read(const std::vector<uint8_t>& bytes, SGameSetupSettings& out);
};

// The races the race combos offer: the playable race numbers in order and the number of race records.
struct SSetupRaces
{
    std::vector<int32_t> playable;
    int32_t records = 0;

    // Number of entries of a race combo: Random (with two or more), the races, and "not X" (with three or more).
    int32_t ListSize() const;
    // Index of the Random entry's successor: 1 with two or more playable races, else 0.
    int32_t FirstRaceEntry() const { return playable.size() > 1 ? 1 : 0; }
};

// A race combo's selection resolved to a race number and the entry the combo then shows. draw() gives the screen's
// random numbers (0 up to 32767).
struct SResolvedRace
{
    int32_t race = 0;
    int32_t shown = 0;
};
SResolvedRace ResolveRaceChoice(const SSetupRaces& races, int32_t selection, uint32_t (*draw)(void* context),
                                void* context);

// The random start positions: j leading open slots (type not -1) exchange j / 2 times, each time two different
// slots. The choices move with their slots.
void ShuffleSetupSlots(std::array<int32_t, 8>& types, std::array<int32_t, 8>& choices, uint32_t (*draw)(void* context),
                       void* context);

// What the screen asks of the game and the profile; null members take the game's own. Tests put recorders in.
struct GameSetupHooks
{
    int32_t (*startGame)(const CGameSetupInfo& setup) = nullptr;
    int32_t (*startRPGGame)(const CGameSetupInfo& setup) = nullptr;
    // Seed of the screen's own random numbers; null: the clock.
    uint32_t (*seed)() = nullptr;
};
void SetGameSetupHooks(const GameSetupHooks& hooks);

// The game set-up screen of the front end: the level list with the chosen level's description, map picture and
// start signs, the game type and its options, the player slots with their races (or heroes under the role-playing
// rules) and the random start positions. It has no window of its own: the menu screens build its dialog from
// "DIALOG0003" for screens 3 and 21 and hand it every event of that dialog.
class CGameSetupScreen
{
public:
    CGameSetupScreen();
    ~CGameSetupScreen();
    CGameSetupScreen(const CGameSetupScreen&) = delete;
    CGameSetupScreen& operator=(const CGameSetupScreen&) = delete;

    // The dialog's events: 0 stops the menu screens' own handling, 1 lets it go on.
    int32_t OnEvent(CIfDialog* dialog, int32_t code, int32_t id, int32_t param);

    bool Init(CIfDialog* dialog, int32_t rpg);
    int32_t BuildLists(CIfDialog* dialog);
    int32_t StartGame(CIfDialog* dialog);
    void OnClosed(CIfDialog* dialog);
    void SaveSettings(CIfDialog* dialog);
    void RestoreSettings(CIfDialog* dialog);
    void LayoutRTS(CIfDialog* dialog);
    void LayoutRPG(CIfDialog* dialog);

    int32_t FillLevelList(CIfDialog* dialog, int32_t rebuild);
    bool SelectLevel(CIfDialog* dialog, int32_t index, int32_t byUser);
    void ShowLevelInfo(CIfDialog* dialog, int32_t index);
    void ShowMapPreview(CIfDialog* dialog);
    void ShowStartSigns(CIfDialog* dialog);
    void PlaceStartSign(CIfDialog* dialog, int32_t slot, int32_t sign, int32_t x, int32_t y);
    // Gives back the start-sign texture (the map picture belongs to its control).
    void ReleaseMapPreviewTextures();
    bool HoldsStartSignTexture() const { return m_signs != nullptr; }

    void FillSlotTypes(CIfDialog* dialog);
    void SetSlotType(CIfDialog* dialog, int32_t slot, int32_t type);
    void UpdateRaceVisibility(CIfDialog* dialog);

    void SelectGameType(CIfDialog* dialog, int32_t index);
    void SetOption(CIfDialog* dialog, int32_t option, int32_t value);
    static void ReadOfficialGameTypes(std::vector<CGuid>& list, const char* name);

    void FillHeroLists(CIfDialog* dialog);
    void ShowCharacterInfo(CIfDialog* dialog, int32_t slot);
    void ShowAllCharacterInfo(CIfDialog* dialog);
    // Hides the set-up dialog and opens the hero selection with the human's hero (flags 1: opened by itself, the
    // store being empty).
    void OpenCharacterDialog(CIfDialog* dialog, int32_t flags);

    // The map picture's square in the frame control 1443; false when the dialog lacks the frame.
    bool MapSquare(CIfDialog* dialog, int32_t& left, int32_t& top, int32_t& side) const;

    // What the screen holds, for the tests and the network set-up.
    const CGameSetupInfo& GetSetupRecord() const { return m_setup; }
    const CLevelDesc& GetSelectedLevel() const { return m_level; }
    int32_t GetSlotType(int32_t slot) const { return m_slotTypes[static_cast<size_t>(slot)]; }
    int32_t GetSlotChoice(int32_t slot) const { return m_slotChoices[static_cast<size_t>(slot)]; }
    int32_t GetRaceCount() const { return m_raceCount; }
    int32_t GetComputerPlayerCount() const { return m_computerCount; }
    int32_t IsRolePlaying() const { return m_rpg; }
    CScriptInstance* GetGameTypeInstance() const { return m_instance; }
    const CTextWindow* GetHintWindow() const { return m_hintWindow; }
    const CTextWindow* GetInfoWindow(int32_t slot) const { return m_infoWindows[static_cast<size_t>(slot)]; }
    const std::vector<CGuid>& GetListedLevels() const { return m_listed; }
    const std::vector<std::vector<CGuid>>& GetLevelVariants() const { return m_variants; }
    const std::vector<CGuid>& GetGameTypes() const { return m_gameTypes; }
    const std::vector<CGuid>& GetOfficialGameTypes() const { return m_official; }
    uint32_t Rand();

private:
    using Key = std::array<uint8_t, 16>;

    bool DescribeLevel(const CGuid& id, CLevelDesc& out);
    int32_t GameTypeEvent(int32_t event) const;
    bool RacesFree() const { return GameTypeEvent(9) != 0; }
    bool RandomPositionsChecked(CIfDialog* dialog) const;
    int32_t RaceMode(CIfDialog* dialog) const;
    void ApplyLevelRaces(CIfDialog* dialog);
    void FillSlots(CIfDialog* dialog);
    void ReleaseHeld();
    void DestroyInstance();
    void CloseInfoWindows();
    void ApplyLevelGameType(CIfDialog* dialog);
    void ShowAfterFailedStart();
    void ShowLockedLevelHint(size_t line);
    bool ReadNetworkLevel(SNetGameDescription& game);
    void CloseHintWindow();
    int32_t FirstPlayerSlot() const;
    int32_t SelectedLine(CIfDialog* dialog) const;

    std::map<Key, CLevelDesc> m_cache;
    CLevelDesc m_level;
    CTexture* m_signs = nullptr;
    CCompiledScript* m_script = nullptr;
    uint32_t m_levelMask = 0xC5A1D4B7u;
    CScriptInstance* m_instance = nullptr;
    std::vector<CGuid> m_listed;
    std::vector<CGuid> m_accepted;
    std::vector<CGuid> m_gameTypes;
    std::vector<CGuid> m_official;
    std::vector<CGuid> m_aiPlayers;
    std::vector<std::vector<CGuid>> m_variants;
    std::vector<int32_t> m_enabled;
    std::vector<CWStr> m_previousTitles;
    std::vector<CStr> m_baseNames;
    int32_t m_rpg = 0;
    int32_t m_refreshPending = 0;
    CGameSetupInfo m_setup;
    std::vector<CWStr> m_slotTexts;
    std::array<int32_t, 8> m_slotTypes = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 8> m_slotChoices = {};
    int32_t m_computerCount = 0;
    int32_t m_raceCount = 1;
    SSetupRaces m_races;
    std::array<CTextWindow*, 8> m_infoWindows = {};
    CTextWindow* m_hintWindow = nullptr;
    uint32_t m_random = 1;
    // The last close handed a start to the game, which refused it.
    bool m_startFailed = false;
};

// The hero selection of the profile screens in its least form: it shows the set-up dialog again at once and answers
// it with the hero's index (code 1215 with the flags), or with Back when the profile has no hero. Answers the window
// that is then the current screen window.
CIfDialog* SelectRPGCharacterDialog(int32_t hero, CIfDialog* setup, int32_t flags);

// The lines a hero's information shows below the hero's name: its level, and its experience points with those of the
// next level (the last level's from the top level on).
CWStr HeroExperienceText(const CRPGCharacterData& hero);

// The network set-up screens show the chosen level's map picture and start signs with the set-up screen's means, in
// the dialog they name here (null: none; one reference held while named). Their wizard refreshes the picture when
// the level changes and the signs when the slots change, and gives the textures back when its screens close.
void SetNetworkSetupDialog(CIfDialog* dialog);
CIfDialog* GetNetworkSetupDialog();
void RefreshNetworkMapPreview();
void RefreshNetworkStartSigns();
void ReleaseMapPreviewTextures();

// The one set-up screen of the process.
CGameSetupScreen& GetGameSetupScreen();
// Lets the screen and everything it holds go (nothing when it was never made); the next GetGameSetupScreen makes it
// anew.
void ReleaseGameSetupScreen();
bool GameSetupScreenExists();
// The dialog handler the menu screens call for screens 3 and 21.
int32_t GameSetupScreenProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param);
