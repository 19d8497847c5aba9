/*
 * Carries what the settings menu and its pages share: opening a dialog for the place it is shown
 * in, handling the common events and closing it again. A page goes from OpenOptionsPage through
 * Init, which copies the settings, to Accept or Back, which set accepted, and ends in OnClosed,
 * which reads accepted to apply or drop the copy. The closed event and ClosePage both lead to
 * HandleClosed, so that work is done once. The real settings are reached through the shell's
 * hooks, any of which may be absent.
 */
#include "ui/dialogs/options/COptionsPage.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CRefCountedPtr.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfTrackBar.h"
#include "core/Translation.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfacePanels.h"
#include "ui/MenuScene.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/options/CSettingsMenu.h"
#include "ui/services/CInterfaceService.h"

namespace
{

// The console variable is set up with this integer's address and the keyboard page reads it
// through KeyListTraceSwitch, so a change at the console counts from the next filling of the
// lists.
int32_t g_keyListTrace = 0;

bool InMenuScene()
{
    return g_bMenuScene.load() != 0;
}

// The background scene runs behind a screen that does not stop it.
bool SceneBehind(int32_t screen)
{
    return InMenuScene() && ScreenStopsMenuScene(screen) == 0;
}

} // namespace

bool OptionsInFrontEnd()
{
    return CGame::GetState() == CGame::StateFrontEnd || InMenuScene();
}

CWStr OptionsText(const char* key)
{
    CWStr text;
    TranslateToStr(text, key);
    return text;
}

void CaptureOptionsSettings(CSettingsBlock& block)
{
    if (const UiHooks& hooks = GetUiHooks(); hooks.captureSettings != nullptr)
        hooks.captureSettings(block);
}

void ApplyOptionsSettings(const CSettingsBlock& block)
{
    if (const UiHooks& hooks = GetUiHooks(); hooks.applySettings != nullptr)
        hooks.applySettings(block, 0);
}

void LoadOptionsGameDefaults(CSettingsBlock& block)
{
    if (const UiHooks& hooks = GetUiHooks(); hooks.loadGameDefaults != nullptr)
        hooks.loadGameDefaults(block);
}

void LoadOptionsSoundDefaults(CSettingsBlock& block)
{
    if (const UiHooks& hooks = GetUiHooks(); hooks.loadSoundDefaults != nullptr)
        hooks.loadSoundDefaults(block);
}

void LoadOptionsDisplayDefaults(CSettingsBlock& block)
{
    if (const UiHooks& hooks = GetUiHooks(); hooks.loadDisplayDefaults != nullptr)
        hooks.loadDisplayDefaults(block);
}

int32_t& KeyListTraceSwitch()
{
    return g_keyListTrace;
}

void RegisterOptionsConsoleEntries()
{
    CConsoleVar trace;
    trace.InitInt(ConsoleNames::InterfaceKeyListTrace, &g_keyListTrace)
        .SetHelp("1: the keyboard options page writes its commands and their keys to the trace log.");
    RegisterConsoleVar(trace);
}

void COptionsPage::Init()
{
    CaptureOptionsSettings(settings);
}

// pausedByDialog is set only when opening the page paused the game, so a pause that was there
// before stays. Applying comes before saving, so the profile is saved with the new settings in
// force.
void COptionsPage::OnClosed()
{
    if (pausedByDialog != 0)
    {
        PauseGame(0);
        pausedByDialog = 0;
    }
    if (accepted != 0)
    {
        ApplyOptionsSettings(settings);
        InterfaceService().SaveCurrentProfile();
    }
}

void COptionsPage::HandleClosed()
{
    if (m_closedHandled)
        return;
    // Set before OnClosed runs, so a closed event arriving during that call does nothing.
    m_closedHandled = true;
    OnClosed();
}

void COptionsPage::ClosePage(int32_t result)
{
    CRefCountedPtr<COptionsPage> hold(this);
    // A page already taken off the desktop (its screen was replaced) had no closed event: its close runs now.
    if (IsOpen() == 0)
        HandleClosed();
    else
        EndDialog(result);
}

void COptionsPage::CloseToMenu(int32_t result)
{
    CRefCountedPtr<COptionsPage> hold(this);
    ClosePage(result);
    if (OptionsInFrontEnd())
        ShowMenuScreen(OptionsScreen::Menu);
    else
        ShowSettingsMenu();
}

// With reopenMenu 0 in the front end the page is only marked and stays open; its copy is applied
// when it closes later. In the other cases the flag must be set before closing, because OnClosed
// reads it.
void COptionsPage::Accept(int32_t reopenMenu)
{
    accepted = 1;
    if (reopenMenu != 0)
        CloseToMenu(OptionsControl::Ok);
    else if (!OptionsInFrontEnd())
        ClosePage(OptionsControl::Ok);
}

void COptionsPage::Back()
{
    // Clears an acceptance left by an earlier Accept(0), so the copy is dropped.
    accepted = 0;
    CloseToMenu(OptionsControl::Back);
}

CIfTrackBar* COptionsPage::TrackBar(int32_t id)
{
    return dynamic_cast<CIfTrackBar*>(GetControl(id));
}

CIfComboBox* COptionsPage::Combo(int32_t id)
{
    return dynamic_cast<CIfComboBox*>(GetControl(id));
}

void COptionsPage::SetTrackBar(int32_t id, int32_t min, int32_t max, int32_t position)
{
    if (CIfTrackBar* bar = TrackBar(id))
    {
        // The range goes in first so that the position is set on the new scale.
        bar->SetRange(min, max, 1);
        bar->SetPos(position);
    }
}

int32_t COptionsPage::TrackBarPosition(int32_t id, int32_t fallback)
{
    const CIfTrackBar* bar = TrackBar(id);
    return bar != nullptr ? bar->GetPos() : fallback;
}

void COptionsPage::FillCombo(int32_t id, const char* const* keys, int32_t count, int32_t selected)
{
    CIfComboBox* combo = Combo(id);
    if (combo == nullptr || combo->GetList() == nullptr)
        return;
    combo->GetList()->ResetContent();
    combo->SetText(CWStr());
    for (int32_t k = 0; k < count; ++k)
        combo->GetList()->AddString(OptionsText(keys[k]).c_str());
    combo->SelectItem(selected);
}

void COptionsPage::FillSwitch(int32_t id, const char* off, const char* on, int32_t value)
{
    const char* const keys[] = {off, on};
    FillCombo(id, keys, 2, value != 0 ? 1 : 0);
}

void COptionsPage::ReadCombo(int32_t id, int32_t& field)
{
    const CIfComboBox* combo = Combo(id);
    const int32_t line = combo != nullptr ? combo->GetCurSel() : -1;
    if (line >= 0)
        field = line;
}

void COptionsPage::ShowControl(int32_t id, int32_t show)
{
    if (CIfControl* control = GetControl(id))
        control->Show(show != 0 ? 5 : 0);
}

int32_t OptionsPageDefaultProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t key)
{
    auto* page = dynamic_cast<COptionsPage*>(dialog);
    if (page == nullptr)
        return dialog != nullptr ? CIfDialog::DefaultProc(dialog, code, id, key) : 0;
    // The handlers below can close the page, so this reference keeps it alive until the event is
    // dealt with.
    CRefCountedPtr<COptionsPage> hold(page);
    switch (code)
    {
        case IfEventActivated:
            if (id == OptionsControl::Ok)
                page->Accept(1);
            else if (id == OptionsControl::Back)
                page->Back();
            else if (id == OptionsControl::Reset)
                page->Reset();
            else
                break;
            return 1;
        case IfEventInit:
            page->Init();
            return 1;
        case IfEventClosed:
            page->HandleClosed();
            return 1;
        case IfEventKeyUp:
            if ((key & 0xFF) == OptionsKey::Escape)
            {
                // Escape is sent as the Back button's activation instead of calling Back, so it
                // takes the same way through the event handling as the button.
                page->SendMessage(IfEventActivated, OptionsControl::Back, 0);
                return 1;
            }
            break;
        default:
            break;
    }
    return CIfDialog::DefaultProc(page, code, id, key);
}

int32_t OpenSettingsDialog(CIfDialog* dialog, IfDialogProc callback, int32_t frontEndTemplate, int32_t gameTemplate,
                           int32_t screen, int32_t& pausedByDialog)
{
    pausedByDialog = 0;
    const bool frontEnd = OptionsInFrontEnd();
    if (dialog->CreateFromTemplate(static_cast<uint32_t>(frontEnd ? frontEndTemplate : gameTemplate), nullptr) == 0)
        return 0;
    // The dialog becomes the current screen before it opens, so code run by Open already finds it
    // there. If Open fails the entry is cleared, but only while it still names this dialog.
    if (frontEnd)
        SetCurrentScreenWindow(dialog);
    if (dialog->Open(callback, 0, 1, SceneBehind(screen) ? 1 : 0) != 1)
    {
        if (frontEnd && GetCurrentScreenWindow() == dialog)
            SetCurrentScreenWindow(nullptr);
        return 0;
    }
    const int32_t state = CGame::GetState();
    if (state == CGame::StateFrontEnd || SceneBehind(screen))
        AddBackgroundPicture(dialog, screen);
    else if (state < CGame::StateFrontEnd && !InMenuScene())
    {
        AddDialogFrame(dialog, 0);
        const SIfRect& rect = dialog->GetRect();
        // Centres the dialog: on a screen 1024 wide, a dialog 600 wide goes to x = (1024 - 600) /
        // 2 = 212.
        dialog->SetPosition((GetInterfaceScreenWidth() - rect.Width()) / 2,
                            (GetInterfaceScreenHeight() - rect.Height()) / 2, -1);
    }
    // A network game, the front end and a game already paused are left as they are, and
    // pausedByDialog stays 0, so closing does not resume a pause that something else made.
    if (state == CGame::StateNetwork || frontEnd || IsGamePaused() != 0)
        return 1;
    PauseGame(1);
    pausedByDialog = 1;
    return 1;
}

COptionsPage* OpenOptionsPage(COptionsPage* page, IfDialogProc callback, int32_t frontEndTemplate, int32_t gameTemplate,
                              int32_t screen)
{
    // Takes over the reference the page was created with; when opening fails it is released on
    // return, and the caller gets null.
    auto hold = CRefCountedPtr<COptionsPage>::Adopted(page);
    int32_t paused = 0;
    if (OpenSettingsDialog(page, callback, frontEndTemplate, gameTemplate, screen, paused) == 0)
        return nullptr;
    page->pausedByDialog = paused;
    if (OptionsInFrontEnd())
        CreateMenuItemControls(page, screen, nullptr);
    // The desktop holds the open page.
    return page;
}
