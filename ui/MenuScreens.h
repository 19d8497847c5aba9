#pragma once

#include "core/ArrayTypes.h"
#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStrArray.h"

#include <cstdint>
#include <string>
#include <vector>

class CIfDialog;

// Menu screens are named by a 16-bit value: the low byte the screen number, the high byte its page (a campaign
// folder, a slide-show page; the network screens use page 255). Numbers from 0x80 up are actions, not screens.
namespace MenuScreen
{
inline constexpr int32_t Players = 0;
inline constexpr int32_t MainMenu = 1;
inline constexpr int32_t LoadGame = 2;
inline constexpr int32_t Skirmish = 3;
inline constexpr int32_t Network = 4;
inline constexpr int32_t Statistics = 9;
inline constexpr int32_t Lobby = 12;
inline constexpr int32_t LoadGamePaged = 16;
inline constexpr int32_t VideoList = 17;
inline constexpr int32_t CampaignSelection = 18;
inline constexpr int32_t Credits = 19;
inline constexpr int32_t SlideShow = 20;
inline constexpr int32_t SingleRolePlaying = 21;
inline constexpr int32_t NetworkInfo = 27;
// Actions.
inline constexpr int32_t ExitAsking = 0x80;
inline constexpr int32_t Exit = 0x81;
inline constexpr int32_t Campaigns = 0x82;
inline constexpr int32_t OtherCampaigns = 0x83;
inline constexpr int32_t Editor = 0x84;
} // namespace MenuScreen

// Control ids the menu screens add or look for.
namespace MenuControl
{
inline constexpr int32_t VersionLabel = 255;
inline constexpr int32_t DoNotShowAgain = 1048;
} // namespace MenuControl

// The value a screen is built as, and the parameter its dialog is opened with: the single role-playing game is the
// skirmish set-up of the same page opened with parameter 1.
struct SMenuScreenOpening
{
    int32_t value = 0;
    int32_t parameter = 0;
};
SMenuScreenOpening ResolveMenuScreenValue(int32_t value);

// The dialog template of a screen value in the program's resources (and a loaded pack before them): for the main
// menu one of its four variants, by whether campaigns exist and whether the real-time game is hidden; otherwise
// "Dialog%04x" of the whole value and, when there is none, of the screen number alone. Empty when neither exists.
std::string MenuScreenTemplateName(int32_t value, bool campaigns, bool realTimeHidden);

// The campaigns of a folder of the campaign scripts, in the lister's order: script names, display names, the
// descriptions of an enabled and of a disabled campaign, and whether each is disabled (the profile's lists applied).
struct SCampaignList
{
    CStrArray scriptNames;
    CWStrArray names;
    CWStrArray descriptions;
    CWStrArray disabledDescriptions;
    CIntArray disabled;
};

// What the menus ask of the game flow. Null members take the game's own (campaign lists, difficulties and starts,
// the editor, the main window's quit state, the benchmark campaign); tests put recorders in.
struct MenuFlowHooks
{
    // The campaigns of a folder of the campaign scripts ("Campaigns1\", "MainMenu\").
    void (*listCampaigns)(const char* folder, SCampaignList& out) = nullptr;
    // The difficulty names a campaign's script offers and the one it selects by default.
    void (*listDifficulties)(const char* name, CWStrArray& names, int32_t& defaultIndex) = nullptr;
    // Starts a campaign with a difficulty (as the menu's background scene with scene 1); false when it did not
    // start.
    bool (*startCampaign)(const char* name, int32_t difficulty, int32_t scene) = nullptr;
    bool (*startEditor)() = nullptr;
    // Whether the program is ending already.
    bool (*isQuitRequested)() = nullptr;
    // Whether a campaign was named with "-benchmark".
    bool (*benchmarkCampaignNamed)() = nullptr;
};
void SetMenuFlowHooks(const MenuFlowHooks& hooks);
const MenuFlowHooks& GetMenuFlowHooks();
// Whether a benchmark campaign was named (the hook's answer, else the game flow's).
bool BenchmarkCampaignNamed();
std::vector<CStr> ListMenuCampaigns(const char* folder);
SCampaignList ListMenuCampaignGroup(const char* folder);
void ListMenuCampaignDifficulties(const char* name, CWStrArray& names, int32_t& defaultIndex);
bool StartMenuCampaign(const char* name, int32_t difficulty, int32_t scene);

// Shows a screen: the current screen window closes, the next one is built from its template (or by the screen's own
// maker), gets its layout items and background picture and the focus. -1 shows the pending screen (or, when a quit
// was asked for, ends the program). Answers 1.
int32_t ShowMenuScreen(int32_t value);
// Screens are built on the interface's thread (the one that calls this with true); asked for on another thread, a
// screen waits for the interface's next step, which shows it.
void SetMenuScreenThread(bool current);
void ShowDeferredMenuScreen();
// The last value ShowMenuScreen was asked for.
int32_t GetShownMenuScreen();
// The dialog procedure of every template screen: the screen's own handler first, then buttons lead to the next
// screen, a campaign, the editor or the end of the program.
int32_t MenuEventProc(CIfDialog* window, int32_t event, int32_t id, int32_t param);
// The program's end, with the credits first when the settings ask for them.
void QuitWithEndCredits(CIfDialog* window, int32_t id, int32_t viaButton);

// The window of the shown screen (one reference held; null: none). Closing it gives the reference back without
// sending the window its closed event.
CIfDialog* GetCurrentScreenWindow();
void SetCurrentScreenWindow(CIfDialog* window);
void CloseCurrentScreenWindow();
// The answer of the exit question (-1: none pending).
int32_t& MenuAnswer();

// Whether a screen button is locked for want of content: skirmish (3), single role-playing game (21) and
// multiplayer (4) without a fitting level in "Levels\" (names holding '!' skipped; the role-playing game wants "RPG"
// in the name, the skirmish a name without it), campaigns (0x82, 0x83) without campaigns.
bool IsMenuScreenLocked(int32_t value);

// The console settings of the menus: the network information offer (default on), the real-time game hidden
// (default on), the check box of the network information (default off).
struct MenuSettings
{
    int32_t networkInfo = 1;
    int32_t realTimeHidden = 1;
    int32_t networkInfoCheckBox = 0;
};
MenuSettings& GetMenuSettings();
void RegisterMenuConsoleEntries();

// The slide show's page: its background, the Exit, Prev and Next buttons along the bottom edge and the page's texts.
CIfDialog* BuildSlideShowPage(int32_t value);
