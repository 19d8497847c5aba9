#pragma once

#include "core/CGuid.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTabPage.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "ui/dialogs/SaveGameLists.h"

#include <cstdint>
#include <vector>

class CIfListBox;
class CIfTabControl;

// Control ids and templates of the load and save dialog.
namespace SaveLoadControl
{
inline constexpr int32_t List = 1369;
inline constexpr int32_t Description = 1177;
inline constexpr int32_t Save = 40324;
inline constexpr int32_t Load = 1370;
inline constexpr int32_t Cancel = 2;
inline constexpr int32_t Delete = 40341;
inline constexpr int32_t QuitGame = 1444;
inline constexpr int32_t Exit = 128;
inline constexpr int32_t Picture = 1446;
inline constexpr int32_t Players = 1319;
inline constexpr int32_t Tabs = 1049;
// The network set-up's start control.
inline constexpr int32_t StartSession = 65414;
inline constexpr int32_t SaveTemplate = 157;
inline constexpr int32_t GameLoadTemplate = 15542;
inline constexpr int32_t LoadOrQuitTemplate = 15546;
inline constexpr int32_t FrontEndLoadTemplate = 15530;
inline constexpr int32_t NetworkLoadTemplate = 15570;
inline constexpr int32_t TabbedLoadTemplate = 15540;
} // namespace SaveLoadControl

// The questions the dialog asks.
namespace SaveQuestion
{
inline constexpr int32_t None = 0;
inline constexpr int32_t Overwrite = 1;
inline constexpr int32_t Delete = 2;
inline constexpr int32_t LandChanged = 3;
inline constexpr int32_t NotAvailable = 4;
inline constexpr int32_t ClientsNotReady = 5;
} // namespace SaveQuestion

// A page of the tabbed load dialog: one list of one save folder.
class CSaveListPage : public CIfTabPage
{
};

// The one dialog of saving, loading and deleting games: in a game (save, load, the load-or-quit question after a
// lost mission), on the front end's load screen (a tab per save folder) and for the network set-up (its network
// saves, each loadable when every player of it is there). Its questions use the engine's message box; a chosen save
// is written or loaded when the dialog has closed.
class CSaveLoadDialog : public CIfDialog
{
public:
    static constexpr int32_t DialogKind = 15;

    CSaveLoadDialog();
    // Ends the background when it is still open.
    ~CSaveLoadDialog() override;
    int32_t GetDialogKind() override { return DialogKind; }

    // The full-screen window behind the dialog (null: none), closed with it.
    CRefCountedPtr<CIfDialog> background;
    int32_t pausedByDialog = 0;
    int32_t mode = SaveLoadMode::Save;
    // The front end's menu code the dialog returns to (low byte the screen, second byte the page, 255 network); -1
    // in a game.
    int32_t menuCode = -1;
    int32_t pendingQuestion = SaveQuestion::None;
    // Closed without loading: the end-of-mission menu or the recreate-character dialog comes back.
    int32_t returnToGameMenu = 0;
    int32_t returnToKilledDialog = 0;
    // 1 until an action was chosen.
    int32_t cancelled = 1;
    CWStr defaultDescription;
    CStr loadFile;
    CGuid loadGameId;
    CStr saveFile;
    CWStr saveDescription;
    int32_t loadCampaignIndex = 0;
    int32_t loadRpg = 0;
    // One per tab (one without tabs).
    std::vector<CSaveFolderList> folderLists;
    // The line an open question refers to.
    int32_t questionIndex = -1;
    // Where the save's picture goes (the template's static 1446).
    SIfRect descriptionArea;
    CRefCountedPtr<CIfDialog> setupWindow;
    NetSaveLists playerSaveLists;
    int32_t network = 0;

    CIfTabControl* GetTabs();
    // The page of a tab index (-1: the selected one; null without tabs or for a bad index), its list and its folder
    // list (without tabs: the dialog's own list and the first folder list).
    CIfDialog* GetPage(int32_t page);
    CIfListBox* GetList(int32_t page = -1);
    CSaveFolderList* GetFolderList(int32_t page = -1);
    // The selected line of a list: -1 when the list is missing, hidden or disabled, or nothing is selected.
    static int32_t SelectedLine(const CIfListBox* list);
    // A valid selection: the current list shows, a line of it is selected and, with tabs, the current page exists.
    bool HasValidSelection();
};

// What the dialog's closing does to the game; null members take the game's own (tests put recorders in).
struct SaveDialogHooks
{
    // The load check of a save (CGame::CheckSaveGame's answers).
    int32_t (*checkSaveGame)(const char* name, CStr& missingName) = nullptr;
    // Loads a save after the dialog closed: 1 when it runs.
    int32_t (*loadGame)(const char* name) = nullptr;
    // Starts the mission again from its restart point (the end-of-mission menu).
    int32_t (*restartMission)() = nullptr;
    // Opens the recreate-character dialog again.
    void (*showKilledDialog)() = nullptr;
};
void SetSaveDialogHooks(const SaveDialogHooks& hooks);
const SaveDialogHooks& GetSaveDialogHooks();

// Opens the dialog (modal, pausing a game on this machine while it shows): mode 0 save, 1 load, 2 load or quit (on
// the front end's main menu code a load becomes the tabbed load, or the single RPG list without campaign groups in
// the role-playing main menu); the menu code it belongs to (-1 from a game), the background (held), the two return
// flags, the network set-up window (held) and its players' save lists (copied; the dialog then lists network saves).
// The desktop holds the open dialog; null when its template cannot be built.
CSaveLoadDialog* ShowLoadGameDialog(int32_t mode, int32_t menuCode, CIfDialog* background, int32_t returnToGameMenu,
                                    int32_t returnToKilledDialog, CIfDialog* setupWindow,
                                    const NetSaveLists* playerSaveLists);
int32_t SaveLoadDialogProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);
// The answer cell of the dialog's questions: -1 while one is open.
int32_t& SaveQuestionAnswer();

// The front end's load screens: the load screen of the main menu (2) and a page's load button (16, back to the
// screen it came from): the background picture of the screen and the dialog over it, the current screen window.
void ShowFrontEndLoadScreen(int32_t value, int32_t previousScreen);
