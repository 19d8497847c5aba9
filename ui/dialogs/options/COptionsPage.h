#pragma once

#include "app/CSettingsBlock.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"

#include <cstdint>

class CIfComboBox;
class CIfTrackBar;

// The settings menu and its four option pages serve in two places: in a running game (states 0 to 3) they are
// dialogs over the game, the menu opening a page and a page the menu again; in the front end (state 4, or while the
// main menu's background scene runs) they are the front end's menu screens 22 to 26. Main thread.

// The menu screens of the settings.
namespace OptionsScreen
{
inline constexpr int32_t Menu = 22;
inline constexpr int32_t Game = 23;
inline constexpr int32_t Keyboard = 24;
inline constexpr int32_t Video = 25;
inline constexpr int32_t Sound = 26;
} // namespace OptionsScreen

// The buttons every page has.
namespace OptionsControl
{
inline constexpr int32_t Ok = 1;
inline constexpr int32_t Back = 2;
inline constexpr int32_t Reset = 1336;
} // namespace OptionsControl

// The key words' virtual keys the pages react to.
namespace OptionsKey
{
inline constexpr int32_t Backspace = 8;
inline constexpr int32_t Enter = 13;
inline constexpr int32_t Escape = 27;
} // namespace OptionsKey

// Whether the settings show as the front end's menu screens: state 4, or the main menu's background scene.
bool OptionsInFrontEnd();

// The base of the four pages: a private copy of the player's settings record that only an accepted page applies
// (in full) when it closes, saving the player profile then.
class COptionsPage : public CIfDialog
{
public:
    // Takes the live settings into the copy.
    virtual void Init();
    // The page has closed: the game resumes when the page paused it; an accepted page applies its copy and saves
    // the profile.
    virtual void OnClosed();
    // OK: accepted; in a game the page closes and, with reopenMenu, the menu opens again; in the front end, with
    // reopenMenu, the menu screen comes back.
    virtual void Accept(int32_t reopenMenu);
    // The page's defaults into the copy and its controls (nothing here).
    virtual void Reset() {}
    // Back: not accepted, and back to the settings menu.
    virtual void Back();

    // The closed event runs OnClosed once, however the page was left.
    void HandleClosed();

    int32_t pausedByDialog = 0;
    CSettingsBlock settings;
    int32_t accepted = 0;

protected:
    // Closes the page (its OnClosed runs) and shows the settings menu again: the menu screen in the front end, a new
    // menu dialog in a game.
    void CloseToMenu(int32_t result);
    // Closes the page without going anywhere.
    void ClosePage(int32_t result);

    CIfTrackBar* TrackBar(int32_t id);
    CIfComboBox* Combo(int32_t id);
    // A track bar's range and position.
    void SetTrackBar(int32_t id, int32_t min, int32_t max, int32_t position);
    int32_t TrackBarPosition(int32_t id, int32_t fallback);
    // Empties a combo box (list and text), adds the translations of the keys and selects a line (none when it is
    // outside them).
    void FillCombo(int32_t id, const char* const* keys, int32_t count, int32_t selected);
    // An on/off combo box: line 1 for any non-zero value.
    void FillSwitch(int32_t id, const char* off, const char* on, int32_t value);
    // The combo box's line into a field; a combo box without a selection leaves the field as it was.
    void ReadCombo(int32_t id, int32_t& field);
    void ShowControl(int32_t id, int32_t show);

private:
    bool m_closedHandled = false;
};

// The event handling common to the pages, where each page's own callback ends: OK, Back and Reset, the init and
// closed events, and Escape released as Back.
int32_t OptionsPageDefaultProc(CIfDialog* page, int32_t code, int32_t id, int32_t key);
// Opens a constructed page from its template (the front end's or the game's) for its menu screen: modal, decorated
// (the screen's background in the front end, the interface's frame in a game), pausing a game on this machine. The
// page, or null when its template could not be made or its init refused.
COptionsPage* OpenOptionsPage(COptionsPage* page, IfDialogProc callback, int32_t frontEndTemplate, int32_t gameTemplate,
                              int32_t screen);
// The same steps for the menu or a page: template by place, open, decoration, pause. 1 when open.
int32_t OpenSettingsDialog(CIfDialog* dialog, IfDialogProc callback, int32_t frontEndTemplate, int32_t gameTemplate,
                           int32_t screen, int32_t& pausedByDialog);

// The settings record through the shell's hooks (UiHooks): each does nothing while the shell installed none.
void CaptureOptionsSettings(CSettingsBlock& block);
void ApplyOptionsSettings(const CSettingsBlock& block);
void LoadOptionsGameDefaults(CSettingsBlock& block);
void LoadOptionsSoundDefaults(CSettingsBlock& block);
void LoadOptionsDisplayDefaults(CSettingsBlock& block);

// The translation of a key.
CWStr OptionsText(const char* key);

// The console switch of the keyboard page's row trace ("Interface.KeyListTrace"), and its registration.
int32_t& KeyListTraceSwitch();
void RegisterOptionsConsoleEntries();
