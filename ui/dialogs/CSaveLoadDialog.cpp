/*
 * Runs the dialog that lists saved games for saving, loading and deleting. ShowLoadGameDialog
 * settles mode and template and opens it; the init event then fills folder lists whose indices
 * match the lines of the list boxes. Button, key and line events check the selection and either
 * ask a question, whose answer is polled on the timer, or store the result in the dialog and end
 * it. The saving or loading itself happens in the closed event, which also decides which screen or
 * menu comes next. The question's answer lives in one shared variable, so one question is handled
 * at a time.
 */
#include "ui/dialogs/CSaveLoadDialog.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/SaveHeader.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "players/CLocalPlayer.h"
#include "ui/DialogDressing.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceTimers.h"
#include "ui/LayoutFiles.h"
#include "ui/MenuScene.h"
#include "ui/MenuScreens.h"
#include "ui/NetworkLoadDialog.h"
#include "ui/dialogs/CurrentGameDialog.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>

namespace
{

constexpr int32_t DescriptionLimit = 64;
// Stands in the second byte of a menu code, where a campaign's index otherwise stands, and marks a
// load dialog opened from the network setup.
constexpr int32_t NetworkPage = 0xFF;
constexpr int32_t PlayerSlots = 8;
constexpr uint32_t BackspaceKeyCode = 0x08;
constexpr uint32_t EnterKeyCode = 0x0D;
constexpr uint32_t EscapeKeyCode = 0x1B;
constexpr uint32_t KeptMenuCodeBits = 0x00FF0000;
constexpr int32_t CampaignSelectionCode = 0x12;
constexpr int32_t SingleRolePlayingCode = 0x15;
constexpr int32_t SkirmishCode = 3;
constexpr uint32_t ScreenStyle = 0x10000001;

SaveDialogHooks g_saveDialogHooks;
// The message box is handed this variable's address and OnQuestionAnswer polls it; Open means that
// no button has been pressed yet.
int32_t g_saveQuestionAnswer = MessageBoxAnswer::Open;

// A running menu scene counts as the front end whatever the game state says.
bool InFrontEnd()
{
    return g_nGameState.load() >= GameStateFrontEnd || g_bMenuScene != 0;
}

int32_t FrontEndMenuCode()
{
    return static_cast<int32_t>(GetInterfaceState().pendingMenuScreen & 0xFFFF);
}

// The second byte of the menu code is the campaign page: 0x0312 gives 3.
int32_t MenuCampaignPage()
{
    return (FrontEndMenuCode() >> 8) & 0xFF;
}

void SetCurrentMenuCode(int32_t code)
{
    uint32_t& pending = GetInterfaceState().pendingMenuScreen;
    // Replaces the low 16 bits, keeps the third byte and drops the top one: 0x01020304 with code
    // 0x0112 becomes 0x00020112.
    pending = (pending & KeptMenuCodeBits) | (static_cast<uint32_t>(code) & 0xFFFF);
}

// The role-playing main menu: the one that hides the strategy games.
bool ShowsRolePlayingMainMenu()
{
    return GetMenuSettings().realTimeHidden != 0;
}

CWStr DialogText(const char* key)
{
    CWStr text;
    TranslateToStr(text, key);
    return text;
}

CIfEdit* DescriptionEdit(CSaveLoadDialog& dialog)
{
    // Null when the template has no such control or it is not an edit field, so callers test the
    // result.
    return dynamic_cast<CIfEdit*>(dialog.GetControl(SaveLoadControl::Description));
}

CWStr DescriptionText(CSaveLoadDialog& dialog)
{
    const CIfEdit* edit = DescriptionEdit(dialog);
    return edit != nullptr ? edit->GetText() : CWStr();
}

// Whether the keyboard goes to the list now: the list is its dialog's focus and, on a tab page, the tab control the
// dialog's.
bool ListHasFocus(CSaveLoadDialog& dialog, CIfListBox* list)
{
    if (list == nullptr)
        return false;
    CIfDialog* holder = list->GetParentDialog();
    if (holder == nullptr || holder->GetFocusControl() != list)
        return false;
    return holder == &dialog || (dialog.GetTabs() != nullptr && dialog.GetFocusControl() == dialog.GetTabs());
}

void CloseBackground(CSaveLoadDialog& dialog)
{
    // The pointer is taken out before the background is ended, and the open check keeps a second
    // call, as after a failed load, from ending it again.
    CRefCountedPtr<CIfDialog> background = std::move(dialog.background);
    if (background != nullptr && background->IsOpen() != 0)
        background->EndDialog(0);
}

void Refocus(CSaveLoadDialog& dialog)
{
    CIfDesktop::SetFocusWindow(&dialog, 1);
}

// Opens a question over the dialog about a save; without a box none is pending.
void AskQuestion(CSaveLoadDialog& dialog, int32_t question, const CWStr& argument)
{
    // The keys stand in the order of the question numbers, which start at 1. Questions up to
    // LandChanged take yes or no, the later two are merely acknowledged, so a new question needs
    // its place in both orders.
    static constexpr const char* Keys[] = {
        "translateSaveLoadOverwriteMessage", "translateSaveLoadDeleteMessage", "translateSaveLoadWarningLandChanged",
        "translateNetworkSaveMessageNotAvailablePlayer", "translateNetworkSaveMessageClientsNotReady"};
    CWStr text;
    TranslateFormatF(text, Keys[question - 1], argument);
    uint32_t type = question <= SaveQuestion::LandChanged ? MessageBoxType::YesNo : MessageBoxType::Ok;
    if (g_bMenuScene == 0)
        type |= MessageBoxType::SystemModal;
    dialog.pendingQuestion = SaveQuestion::None;
    CIfDialog* box = ShowMessageBox(text.c_str(), type, nullptr, &g_saveQuestionAnswer, nullptr, nullptr, 0, 1, 0);
    if (box == nullptr)
        return;
    // From here on the timer handler does nothing but poll for the answer until the question is
    // settled.
    dialog.pendingQuestion = question;
    const SIfRect& over = dialog.GetRect();
    const SIfRect& rect = box->GetRect();
    // Centres the box over the dialog, not the screen: a dialog from 100 to 500 and a box 200 wide
    // give (100 + 500 - 200) / 2 = 200, so the box covers 200 to 400.
    box->SetPosition((over.left + over.right - rect.Width()) / 2, (over.top + over.bottom - rect.Height()) / 2, -1);
    box->Show(1);
}

void ShowError(const CWStr& text)
{
    const uint32_t type = MessageBoxType::Ok | (g_bMenuScene == 0 ? MessageBoxType::SystemModal : 0);
    ShowMessageBox(text.c_str(), type, nullptr, nullptr, nullptr, nullptr, 0, 1, 0);
}

// Returns the header check's code; missing can receive the name of a file the save needs, which
// OnLoadAction puts into its error text.
int32_t CheckSave(const char* name, CStr& missing)
{
    const SaveDialogHooks& hooks = g_saveDialogHooks;
    return hooks.checkSaveGame != nullptr ? hooks.checkSaveGame(name, missing) : CGame::CheckSaveGame(name, missing);
}

// The folder list and line of a valid selection; false without one.
bool SelectedSave(CSaveLoadDialog& dialog, CSaveFolderList*& folder, int32_t& line)
{
    // Without a valid selection folder and line stay as they were; after this point they are
    // written even if the result is false, so callers must not use them then.
    if (!dialog.HasValidSelection())
        return false;
    folder = dialog.GetFolderList();
    line = CSaveLoadDialog::SelectedLine(dialog.GetList());
    return folder != nullptr && folder->IsValid(line);
}

// A selected line means overwriting and leads to a question; no selection means a new file.
// Nothing is written here: the file name and description are stored in the dialog and the closed
// event does the saving. An empty description or an empty file name leaves the dialog open.
void OnSaveAction(CSaveLoadDialog& dialog)
{
    CIfListBox* list = dialog.GetList();
    CSaveFolderList* folder = dialog.GetFolderList();
    if (list == nullptr || folder == nullptr || (dialog.GetTabs() != nullptr && dialog.GetPage(-1) == nullptr))
        return;
    const CWStr text = DescriptionText(dialog);
    if (text.IsEmpty())
        return;
    if (dialog.HasValidSelection())
    {
        int32_t line = -1;
        if (!SelectedSave(dialog, folder, line))
            return;
        dialog.questionIndex = line;
        AskQuestion(dialog, SaveQuestion::Overwrite, folder->names[static_cast<size_t>(line)]);
        return;
    }
    const CStr name = BuildSaveFileName(*folder);
    if (name.IsEmpty())
        return;
    dialog.saveFile = name;
    dialog.saveDescription = text;
    dialog.cancelled = 0;
    dialog.EndDialog(0);
}

int32_t UsedSlots(const CSavePlayersRecord& info)
{
    int32_t used = 0;
    for (int32_t slot = 0; slot < PlayerSlots; ++slot)
        used += info.players[slot].present != 0 ? 1 : 0;
    return used;
}

// Copies what the closed event needs out of the lists: file, game id, and the campaign index and
// role-playing mark of the folder. The line must already have been checked, since it indexes the
// vectors directly.
void KeepChosenSave(CSaveLoadDialog& dialog, const CSaveFolderList& folder, int32_t line)
{
    dialog.loadFile = folder.fileNames[static_cast<size_t>(line)];
    dialog.loadGameId = folder.infos[static_cast<size_t>(line)].guid;
    dialog.loadCampaignIndex = folder.campaignIndex;
    dialog.loadRpg = folder.rpg;
}

// Checks the selected save's header before accepting it. A good one ends the dialog, a changed
// land asks first, and the remaining codes show an error and keep the dialog open so that another
// save can be picked.
void OnLoadAction(CSaveLoadDialog& dialog)
{
    CSaveFolderList* folder = nullptr;
    int32_t line = -1;
    if (!SelectedSave(dialog, folder, line))
        return;
    const CStr& file = folder->fileNames[static_cast<size_t>(line)];
    const CWStr& description = folder->names[static_cast<size_t>(line)];
    CStr missing;
    const int32_t code = CheckSave(file, missing);
    CWStr message;
    switch (code)
    {
        case SaveHeaderGood:
        {
            // In a network game a save can be listed without being available; it is refused with a
            // message.
            if (dialog.network != 0 && folder->available[static_cast<size_t>(line)] == 0)
            {
                AskQuestion(dialog, SaveQuestion::NotAvailable, description);
                return;
            }
            const int32_t players = UsedSlots(folder->infos[static_cast<size_t>(line)]);
            if (dialog.setupWindow != nullptr)
            {
                // The start button is brought up to date first, because its hidden flag is read
                // right after as the sign that clients are not ready. A save with one used slot
                // passes regardless, as there is nobody to wait for.
                NetworkSetupService().UpdateNetworkStartButton(dialog.setupWindow.Get());
                const CIfControl* start = dialog.setupWindow->GetControl(SaveLoadControl::StartSession);
                if (start != nullptr && (start->GetFlags() & CIfControl::HiddenFlag) != 0 && players > 1)
                {
                    AskQuestion(dialog, SaveQuestion::ClientsNotReady, description);
                    return;
                }
            }
            dialog.cancelled = 0;
            KeepChosenSave(dialog, *folder, line);
            dialog.EndDialog(0);
            return;
        }
        case SaveHeaderLandChanged:
            // The save's description names it in the question; the check names no file for this answer.
            KeepChosenSave(dialog, *folder, line);
            // The save is already kept at this point, so a yes has nothing more to do than end the
            // dialog. The line is remembered to check that the selection has not moved by then.
            dialog.questionIndex = line;
            AskQuestion(dialog, SaveQuestion::LandChanged, description);
            return;
        case SaveHeaderLandMissing:
        case SaveHeaderDatabaseMissing:
            TranslateFormatF(message, "translateSaveLoadErrorMissingFileMessage", missing.ToWStr());
            break;
        default:
            message = DialogText("translateSaveLoadErrorVersionMessage");
            break;
    }
    ShowError(message);
}

void OnDeleteAction(CSaveLoadDialog& dialog)
{
    CSaveFolderList* folder = nullptr;
    int32_t line = -1;
    if (!SelectedSave(dialog, folder, line))
        return;
    dialog.questionIndex = line;
    AskQuestion(dialog, SaveQuestion::Delete, folder->names[static_cast<size_t>(line)]);
}

void DeleteQuestionedSave(CSaveLoadDialog& dialog)
{
    CSaveFolderList* folder = dialog.GetFolderList();
    CIfListBox* list = dialog.GetList();
    const int32_t line = dialog.questionIndex;
    // The file goes first; if that fails, the list still shows the save.
    if (folder == nullptr || list == nullptr || !folder->IsValid(line) ||
        CGame::DeleteSaveGame(folder->fileNames[static_cast<size_t>(line)]) == 0)
        return;
    if (dialog.mode == SaveLoadMode::Save)
    {
        // A description field still showing the deleted save's name returns to the default text.
        // This must come before RemoveAt, which takes the name away.
        CIfEdit* edit = DescriptionEdit(dialog);
        if (edit != nullptr && edit->GetText() == folder->names[static_cast<size_t>(line)])
            edit->SetText(dialog.defaultDescription);
    }
    // The same line leaves the list box and the folder list, otherwise later lines would point at
    // the wrong files.
    list->DeleteString(line);
    folder->RemoveAt(line);
    Refocus(dialog);
    if (dialog.mode != SaveLoadMode::Save)
    {
        // Selects the line the caret is on after the removal, so that the next save can be handled
        // without picking again.
        if (list->GetCount() > 0 && list->GetCaret() >= 0)
            list->SetCurSel(list->GetCaret());
        // The deleted save's picture goes in any case.
        ShowSaveDescription(dialog, 0, -1);
    }
}

// The open question's answer, at each timer tick while one is pending.
void OnQuestionAnswer(CSaveLoadDialog& dialog)
{
    const int32_t answer = g_saveQuestionAnswer;
    if (answer == MessageBoxAnswer::Open)
        return;
    const int32_t question = dialog.pendingQuestion;
    // Cleared before acting, so the same answer is not handled again at the next tick.
    dialog.pendingQuestion = SaveQuestion::None;
    // Line numbers refer to the current page, so a yes counts only while the questioned line is
    // still the selected one.
    const bool samePlace = CSaveLoadDialog::SelectedLine(dialog.GetList()) == dialog.questionIndex &&
                           (dialog.GetTabs() == nullptr || dialog.GetPage(-1) != nullptr);
    if (answer != MessageBoxAnswer::Yes || !samePlace)
    {
        // Also a yes to a line the player has left since: nothing is done.
        Refocus(dialog);
        return;
    }
    CSaveFolderList* folder = dialog.GetFolderList();
    switch (question)
    {
        case SaveQuestion::Overwrite:
            // Overwriting reuses the file name of the chosen line but takes the description from
            // the edit field, which the player may have changed.
            if (folder == nullptr || !folder->IsValid(dialog.questionIndex))
                return;
            dialog.saveFile = folder->fileNames[static_cast<size_t>(dialog.questionIndex)];
            dialog.saveDescription = DescriptionText(dialog);
            dialog.cancelled = 0;
            dialog.EndDialog(0);
            return;
        case SaveQuestion::Delete:
            DeleteQuestionedSave(dialog);
            return;
        default:
            // Reached by a yes to the changed land question; OnLoadAction has stored the save, and
            // the closed event loads it.
            dialog.cancelled = 0;
            dialog.EndDialog(0);
            return;
    }
}

// Prepares the dialog on its init event: takes over the picture area, lists the saves, adds the
// buttons that depend on the mode and pauses the game if needed. The tabbed mode leaves the
// listing to BuildSaveTabs, the other modes use a single folder list.
void OnSaveDialogInit(CSaveLoadDialog& dialog)
{
    // The template's picture control only marks a place: its rectangle is stored and the control
    // removed. With the dialog at left 100 and the control at 140, the stored left is 40.
    if (CIfControl* area = dialog.GetControl(SaveLoadControl::Picture))
    {
        // Kept from the dialog's corner: the dialog is placed after its controls are made.
        const SIfRect& rect = area->GetRect();
        const SIfRect& corner = dialog.GetRect();
        dialog.descriptionArea = {rect.left - corner.left, rect.top - corner.top, rect.right - corner.left,
                                  rect.bottom - corner.top};
        area->Destroy();
    }
    const bool inGame = !InFrontEnd();
    if (dialog.mode == SaveLoadMode::LoadWithTabs)
        BuildSaveTabs(dialog);
    else
    {
        dialog.folderLists.assign(1, CSaveFolderList());
        int32_t campaignIndex = 0;
        int32_t rpg = 0;
        // Decides whose saves are listed. With -1 the page of the pending menu code is used, and
        // the role-playing mark comes from the running game, or is 0 in the front end.
        if (dialog.menuCode == -1)
        {
            campaignIndex = MenuCampaignPage();
            rpg = inGame ? g_bRPGGame.load() : 0;
        }
        else if ((dialog.menuCode & 0xFF) == MenuScreen::MainMenu && HasNumberedCampaigns() == 0 &&
                 ShowsRolePlayingMainMenu())
            rpg = 1;
        else
        {
            // A menu code of 0x0312 lists campaign 3 without the role-playing mark; 0x0015 gives
            // campaign 0 with it.
            campaignIndex = (dialog.menuCode >> 8) & 0xFF;
            rpg = (dialog.menuCode & 0xFF) == SingleRolePlayingCode ? 1 : 0;
        }
        CSaveFolderList& folder = dialog.folderLists.front();
        const SSaveListFilter filter{dialog.mode, dialog.network != 0 ? &dialog.playerSaveLists : nullptr};
        ListSaveGames(filter, campaignIndex, rpg, folder);
        // Must precede filling the list box, because its line numbers are used as indices into the
        // folder list.
        SortSaveGames(folder);
        uint64_t time = 0;
        CIfListBox* list = dialog.GetList();
        const int32_t newest = list != nullptr ? FillSaveListBox(*list, folder, dialog.network != 0, time) : -1;
        // Saving starts with the current time as the description and does not select the newest
        // save, unlike loading, which selects it and shows its picture.
        if (dialog.mode == SaveLoadMode::Save)
        {
            CreateLayoutItem(&dialog, LayoutEntry::Save, 0, nullptr);
            FormatSaveTime(dialog.defaultDescription);
            if (CIfEdit* edit = DescriptionEdit(dialog))
            {
                edit->SetText(dialog.defaultDescription);
                edit->SetLengthLimit(DescriptionLimit);
            }
        }
        else
        {
            if (inGame)
                CreateLayoutItem(&dialog, LayoutEntry::Load, 0, nullptr);
            WriteSaveListing(folder);
            if (newest >= 0 && list != nullptr)
            {
                list->SetCurSel(newest);
                ShowSaveDescription(dialog, 1, -1);
            }
        }
        if (list != nullptr)
            list->SetFocus(0);
    }
    // Only a pause made here is noted, so closing does not resume a game that was already paused.
    if (inGame && IsGamePaused() == 0)
    {
        PauseGame(1);
        dialog.pausedByDialog = 1;
    }
    int32_t saves = 0;
    for (const CSaveFolderList& folder : dialog.folderLists)
        saves += folder.GetCount();
    TraceLog("Load and save dialog: mode %d, %d saves listed\n", dialog.mode, saves);
}

void OnSaveDialogKeyUp(CSaveLoadDialog& dialog, int32_t wParam, int32_t lParam)
{
    // The key code is the low byte of lParam.
    switch (static_cast<uint32_t>(lParam) & 0xFF)
    {
        case BackspaceKeyCode:
            // Backspace deletes only with the list in focus; in the description field it is an
            // editing key.
            if (ListHasFocus(dialog, dialog.GetList()))
                OnDeleteAction(dialog);
            return;
        case EscapeKeyCode:
            // This mode cannot be left with Escape; it takes a load or the quit button.
            if (dialog.mode == SaveLoadMode::LoadOrQuit)
                return;
            if (dialog.mode == SaveLoadMode::Save)
            {
                CIfListBox* list = dialog.GetList();
                if (list == nullptr)
                    return;
                // When saving, the first Escape clears the selection, which turns an overwrite
                // back into a new save, and the next one closes the dialog.
                if (CSaveLoadDialog::SelectedLine(list) >= 0)
                {
                    list->SetCurSel(-1);
                    return;
                }
            }
            dialog.cancelled = 1;
            dialog.EndDialog(0);
            return;
        case EnterKeyCode:
            if (dialog.mode == SaveLoadMode::Save)
                OnSaveAction(dialog);
            return;
        default:
            CIfDialog::DefaultProc(&dialog, IfEventKeyUp, wParam, lParam);
            return;
    }
}

// Handles one matter per tick, in fixed order: a pending save question, then the front end's exit
// question, then the default timer work.
void OnSaveDialogTimer(CSaveLoadDialog& dialog, int32_t wParam, int32_t lParam)
{
    if (dialog.pendingQuestion != SaveQuestion::None)
    {
        OnQuestionAnswer(dialog);
        return;
    }
    int32_t& answer = MenuAnswer();
    if (InFrontEnd() && answer != MessageBoxAnswer::Open)
    {
        if (answer == MessageBoxAnswer::Yes)
            MenuEventProc(&dialog, IfEventActivated, (MenuCampaignPage() << 8) + MenuScreen::ExitAsking, 0);
        // Reset to Open whatever the answer was, so it is acted on once.
        answer = MessageBoxAnswer::Open;
        return;
    }
    CIfDialog::DefaultProc(&dialog, IfEventTimer, wParam, lParam);
}

int32_t LoadChosenGame(const char* name)
{
    const SaveDialogHooks& hooks = g_saveDialogHooks;
    return hooks.loadGame != nullptr ? hooks.loadGame(name) : CGame::LoadGame(name, 1, 0, 0);
}

// Does the work that the dialog only noted while it was open. Saving ends after handing over the
// file; a network setup gets its choice back; a chosen game is loaded. When nothing is chosen or
// the load fails, the rest returns to the place the dialog was opened from.
void OnSaveDialogClosed(CSaveLoadDialog& dialog, int32_t wParam, int32_t lParam)
{
    if (dialog.pausedByDialog != 0 && IsGamePaused() != 0)
    {
        dialog.pausedByDialog = 0;
        PauseGame(0);
    }
    if (dialog.mode == SaveLoadMode::Save)
    {
        // No file name means the player left without saving.
        if (dialog.saveFile.IsEmpty())
            return;
        if (IsNetGame() != 0)
        {
            // Every computer of the game saves at the same tick.
            if (CLocalPlayer* controller = CGame::GetLocalController())
                controller->SendSaveCommand(dialog.saveDescription, 0);
        }
        else
            SetPendingConsoleSave(dialog.saveFile, dialog.saveDescription.c_str());
        return;
    }
    // A file can be stored and the dialog still be cancelled, as after a no to the changed land
    // question, so both are tested.
    const bool chosen = dialog.cancelled == 0 && !dialog.loadFile.IsEmpty();
    // A menu code of -1 also has 0xFF in its second byte, so the setup window has to be tested as
    // well.
    if (((dialog.menuCode >> 8) & 0xFF) == NetworkPage && dialog.setupWindow != nullptr)
    {
        CloseBackground(dialog);
        CRefCountedPtr<CIfDialog> setup = dialog.setupWindow;
        setup->Show(5);
        SetCurrentScreenWindow(setup.Get());
        // The setup is told by the event's last parameter whether a save was picked. An empty game
        // id counts as none, and it also clears an earlier choice.
        const bool named = chosen && dialog.loadGameId != CGuid();
        SetChosenNetworkSave(named ? dialog.loadGameId : CGuid());
        setup->SendMessage(NetworkSaveChosenEvent, 0, named ? 1 : 0);
        return;
    }
    if (chosen)
    {
        // The tabs mix several kinds of game, so the menu code follows the chosen save: campaign 3
        // gives (3 << 8) + 0x12 = 0x0312, a role-playing save 0x15, others 3. A campaign index
        // outranks the role-playing mark.
        if (dialog.mode == SaveLoadMode::LoadWithTabs)
        {
            int32_t code = SkirmishCode;
            if (dialog.loadCampaignIndex != 0)
                code = (dialog.loadCampaignIndex << 8) + CampaignSelectionCode;
            else if (dialog.loadRpg != 0)
                code = SingleRolePlayingCode;
            SetCurrentMenuCode(code);
        }
        else if (dialog.menuCode != -1)
            SetCurrentMenuCode(dialog.menuCode);
        CloseBackground(dialog);
        TraceLog("Load and save dialog: loading \"%s\"\n", dialog.loadFile.c_str());
        // A failed load falls through to the same way back as a cancelled dialog.
        if (LoadChosenGame(dialog.loadFile) != 0)
            return;
        TraceLog("Load dialog: \"%s\" was not loaded\n", dialog.loadFile.c_str());
    }
    CloseBackground(dialog);
    if (InFrontEnd())
    {
        if ((lParam & 0xFF) == MenuScreen::ExitAsking)
        {
            MenuEventProc(nullptr, IfEventClosed, 0, lParam);
            return;
        }
        const int32_t code = dialog.menuCode == -1 ? MenuScreen::MainMenu : dialog.menuCode;
        // The two campaign screens are reopened through the menu's closed event with their code,
        // other codes directly. Without a menu code the main menu follows.
        if ((code & 0xFF) == MenuScreen::Campaigns || (code & 0xFF) == MenuScreen::OtherCampaigns)
            MenuEventProc(nullptr, IfEventClosed, wParam, code);
        else
            ShowMenuScreen(code);
        return;
    }
    // Back in a game, the game over menu takes precedence over the character dialog; with neither
    // asked for, play simply goes on.
    if (dialog.returnToGameMenu != 0)
        InterfaceService().ShowGameOverMenu();
    else if (dialog.returnToKilledDialog != 0 && CGame::GetLocalController() != nullptr)
    {
        const SaveDialogHooks& hooks = g_saveDialogHooks;
        if (hooks.showKilledDialog != nullptr)
            hooks.showKilledDialog();
        else
            CGame::GetLocalController()->ShowRecreateRPGCharacterDialog();
    }
}

} // namespace

CSaveLoadDialog::CSaveLoadDialog() = default;

CSaveLoadDialog::~CSaveLoadDialog()
{
    // Covers a dialog that is destroyed while it still holds an open background, without having
    // passed through CloseBackground.
    if (background != nullptr && background->IsOpen() != 0)
        background->EndDialog(0);
}

CIfTabControl* CSaveLoadDialog::GetTabs()
{
    return dynamic_cast<CIfTabControl*>(GetControl(SaveLoadControl::Tabs));
}

CIfDialog* CSaveLoadDialog::GetPage(int32_t page)
{
    CIfTabControl* tabs = GetTabs();
    if (tabs == nullptr)
        return nullptr;
    // A negative page means the one shown now.
    return tabs->GetPage(page < 0 ? tabs->GetCurSel() : page);
}

CIfListBox* CSaveLoadDialog::GetList(int32_t page)
{
    // With tabs each page is a dialog with its own list, otherwise the list belongs to this
    // dialog. Null when the page or its list is not there.
    CIfDialog* holder = GetTabs() != nullptr ? GetPage(page) : this;
    return holder != nullptr ? dynamic_cast<CIfListBox*>(holder->GetControl(SaveLoadControl::List)) : nullptr;
}

CSaveFolderList* CSaveLoadDialog::GetFolderList(int32_t page)
{
    if (folderLists.empty())
        return nullptr;
    CIfTabControl* tabs = GetTabs();
    const int32_t index = tabs == nullptr ? 0 : (page < 0 ? tabs->GetCurSel() : page);
    // An index outside the lists, as when no page is selected, falls back to the first list, so
    // null is returned only when there are no lists.
    if (index < 0 || static_cast<size_t>(index) >= folderLists.size())
        return &folderLists.front();
    return &folderLists[static_cast<size_t>(index)];
}

int32_t CSaveLoadDialog::SelectedLine(const CIfListBox* list)
{
    // A hidden or disabled list counts as having no selection, whatever line it still holds.
    if (list == nullptr || (list->GetFlags() & (CIfControl::HiddenFlag | CIfControl::DisabledFlag)) != 0)
        return -1;
    return list->GetCurSel();
}

bool CSaveLoadDialog::HasValidSelection()
{
    if (GetTabs() != nullptr && GetPage(-1) == nullptr)
        return false;
    return SelectedLine(GetList()) >= 0;
}

void SetSaveDialogHooks(const SaveDialogHooks& hooks)
{
    g_saveDialogHooks = hooks;
}

const SaveDialogHooks& GetSaveDialogHooks()
{
    return g_saveDialogHooks;
}

int32_t& SaveQuestionAnswer()
{
    // Returned by reference, so a caller can also set the answer that the next timer tick picks
    // up.
    return g_saveQuestionAnswer;
}

CSaveLoadDialog* ShowLoadGameDialog(int32_t mode, int32_t menuCode, CIfDialog* background, int32_t returnToGameMenu,
                                    int32_t returnToKilledDialog, CIfDialog* setupWindow,
                                    const NetSaveLists* playerSaveLists)
{
    auto dialog = CRefCountedPtr<CSaveLoadDialog>::Adopted(new CSaveLoadDialog);
    CSaveLoadDialog& d = *dialog;
    // The init handler reads the mode, menu code and player lists, so they are set before the
    // dialog is created and opened.
    d.mode = mode;
    d.menuCode = menuCode;
    d.background = CRefCountedPtr<CIfDialog>(background);
    d.returnToGameMenu = returnToGameMenu;
    d.returnToKilledDialog = returnToKilledDialog;
    d.setupWindow = CRefCountedPtr<CIfDialog>(setupWindow);
    if (playerSaveLists != nullptr)
    {
        d.playerSaveLists = *playerSaveLists;
        d.network = 1;
    }
    // From the main menu the requested load mode is replaced: tabs by default, a plain list when
    // there are no numbered campaigns and the role-playing main menu is shown.
    if ((menuCode & 0xFF) == MenuScreen::MainMenu && mode != SaveLoadMode::Save && mode != SaveLoadMode::LoadOrQuit)
        d.mode =
            HasNumberedCampaigns() == 0 && ShowsRolePlayingMainMenu() ? SaveLoadMode::Load : SaveLoadMode::LoadWithTabs;
    int32_t number = SaveLoadControl::TabbedLoadTemplate;
    bool dialogStyle = false;
    switch (d.mode)
    {
        case SaveLoadMode::Save:
            number = SaveLoadControl::SaveTemplate;
            dialogStyle = true;
            break;
        case SaveLoadMode::LoadOrQuit:
            number = SaveLoadControl::LoadOrQuitTemplate;
            dialogStyle = true;
            break;
        case SaveLoadMode::LoadWithTabs:
            break;
        // Within a game the load dialog has its own template and the bar style; in the front end
        // the second byte of the menu code picks between the network and the ordinary screen.
        default:
            if (!InFrontEnd())
            {
                number = SaveLoadControl::GameLoadTemplate;
                dialogStyle = true;
            }
            else
                number = ((menuCode >> 8) & 0xFF) == NetworkPage ? SaveLoadControl::NetworkLoadTemplate
                                                                 : SaveLoadControl::FrontEndLoadTemplate;
            break;
    }
    CIfStyleSet* style =
        dialogStyle && GetStyleSetCount() > StyleSets::InterfaceBar ? GetStyleSet(StyleSets::InterfaceBar) : nullptr;
    if (d.CreateFromTemplate(static_cast<uint32_t>(number), style) == 0 || d.Open(&SaveLoadDialogProc, 0, 1, 0) != 1)
    {
        TraceLog("Load and save dialog: template %d cannot be shown\n", number);
        // Let go without being ended, so the destructor leaves the background to the caller, as
        // ShowFrontEndLoadScreen ends it itself.
        d.background = nullptr;
        d.setupWindow = nullptr;
        return nullptr;
    }
    if (menuCode == -1)
    {
        CentreDialogOnScreen(d);
        d.Show(5);
    }
    // The desktop holds the open dialog.
    return dialog.Get();
}

int32_t SaveLoadDialogProc(CIfDialog* window, int32_t message, int32_t wParam, int32_t lParam)
{
    auto* dialog = dynamic_cast<CSaveLoadDialog*>(window);
    if (dialog == nullptr)
        return window != nullptr ? CIfDialog::DefaultProc(window, message, wParam, lParam) : 1;
    // The cases below may end the dialog and then go on using it, so a reference is held until the
    // return.
    CRefCountedPtr<CIfDialog> hold(window);
    switch (message)
    {
        case IfEventActivated:
            switch (wParam)
            {
                case SaveLoadControl::Cancel:
                    dialog->cancelled = 1;
                    dialog->EndDialog(0);
                    return 1;
                case SaveLoadControl::Load:
                    OnLoadAction(*dialog);
                    return 1;
                case SaveLoadControl::Save:
                    OnSaveAction(*dialog);
                    return 1;
                case SaveLoadControl::Delete:
                    OnDeleteAction(*dialog);
                    return 1;
                case SaveLoadControl::QuitGame:
                    ::ShowGameEndMessageBox(nullptr);
                    return 1;
                default:
                    // Buttons the dialog does not know belong to the menu around it and go to the
                    // menu's handler.
                    return MenuEventProc(window, IfEventActivated, wParam, lParam);
            }
        case IfEventInit:
            OnSaveDialogInit(*dialog);
            return 1;
        case IfEventClosed:
            OnSaveDialogClosed(*dialog, wParam, lParam);
            return 1;
        case IfNotifySelectionChanged:
            if (wParam != SaveLoadControl::List)
                return 1;
            // When loading, a new selection changes the picture and text. When saving, it copies
            // the save's name into the edit field; clearing the selection leaves the typed text
            // alone.
            if (dialog->mode != SaveLoadMode::Save)
                ShowSaveDescription(*dialog, 0, -1);
            else if (DescriptionEdit(*dialog) != nullptr)
            {
                CSaveFolderList* folder = nullptr;
                int32_t line = -1;
                if (SelectedSave(*dialog, folder, line))
                    DescriptionEdit(*dialog)->SetText(folder->names[static_cast<size_t>(line)]);
            }
            return 1;
        case IfEventKeyUp:
            OnSaveDialogKeyUp(*dialog, wParam, lParam);
            return 1;
        case IfEventTimer:
            OnSaveDialogTimer(*dialog, wParam, lParam);
            return 1;
        // Activating a line acts like the Save or Load button, with the same checks and questions.
        case IfNotifyLineActivated:
            if (wParam == SaveLoadControl::List && dialog->HasValidSelection())
            {
                if (dialog->mode == SaveLoadMode::Save)
                    OnSaveAction(*dialog);
                else
                    OnLoadAction(*dialog);
            }
            return 1;
        case IfEventTabSelecting:
        {
            const CIfTabControl* tabs = dialog->GetTabs();
            // lParam is the page about to be shown; selecting the current page again needs no
            // refresh.
            if (tabs != nullptr && lParam != tabs->GetCurSel())
            {
                // The page shows once the tab control has switched; its picture and text go up now.
                ShowSaveDescription(*dialog, 0, lParam);
            }
            return 1;
        }
        default:
            return CIfDialog::DefaultProc(window, message, wParam, lParam);
    }
}

void ShowFrontEndLoadScreen(int32_t value, int32_t previousScreen)
{
    const int32_t screen = value & 0xFF;
    // The load screen itself has no place to return to, so its code is changed to the main menu
    // with the same page byte; another screen uses the low 16 bits of the previous one as its way
    // back.
    const int32_t menuCode =
        screen == MenuScreen::LoadGame ? (value & 0xFF00) | MenuScreen::MainMenu : previousScreen & 0xFFFF;
    CRefCountedPtr<CIfDialog> background;
    // Without a menu scene nothing lies behind the dialog, so a full-screen window with a picture
    // is made; if that fails, the dialog opens without one.
    if (g_bMenuScene == 0)
    {
        background = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        if (background->Create(ScreenStyle, {0, 0, InterfaceScreenWidth(), InterfaceScreenHeight()},
                               GetStyleSet(StyleSets::Dialog)) == 0 ||
            background->Open(nullptr, 0, 0, 0) != 1)
            background = nullptr;
        else
            AddBackgroundPicture(background.Get(), value);
    }
    // Load is only the starting mode; with a main menu code ShowLoadGameDialog may switch to the
    // tabs. The dialog keeps the background and closes it when it closes.
    CSaveLoadDialog* dialog =
        ShowLoadGameDialog(SaveLoadMode::Load, menuCode, background.Get(), 0, 0, nullptr, nullptr);
    if (dialog == nullptr)
    {
        // No dialog took over the background, so it is ended here before the menu screen returns.
        if (background != nullptr)
            background->EndDialog(0);
        ShowMenuScreen(menuCode);
        return;
    }
    SetCurrentScreenWindow(dialog);
    CIfDesktop::SetFocusWindow(dialog, 1);
}
