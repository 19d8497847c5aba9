#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CIfDialog;

// The in-game half of the game interface's event procedure: the bar's buttons, the popup menus' commands, the end
// questions and the end of a game after victory, defeat or a question; the game rates, the bar's switches, game
// messages and the quit request of the main window. Main thread.

// Events and menu commands of the in-game half.
inline constexpr int32_t IfEventMenuCommand = 273;
namespace GameMenuCommand
{
inline constexpr int32_t Briefing = 8200;
inline constexpr int32_t Options = 8201;
inline constexpr int32_t End = 8202;
} // namespace GameMenuCommand

// The answer of the end questions and the game-end box: -1 none, 6 the player ends the game, 1 the game has ended
// (the next level follows), any other answer is dropped at the next timer event.
int32_t& GameEndAnswer();
// No answer pending and no end message shown (a new game or interface mode).
void ResetGameEndState();

// What ending a game does (null: the lobby result, the level transfer and the return to the front end of the game
// itself); tests put recorders in.
struct InGameMenuHooks
{
    void (*endGame)(int32_t answer) = nullptr;
    // Closes the session of a network game (null: no network play to close).
    void (*closeNetworkSession)() = nullptr;
};
void SetInGameMenuHooks(const InGameMenuHooks& hooks);

// The procedure's half for a running game or the editor (not the menu's scene).
int32_t InGameMenuEventProc(CIfDialog* window, int32_t event, int32_t id, int32_t param);
// Whether the in-game half takes the events now.
bool InGameMenuActive();

// The main window's quit request: in a game the game ends first, then the program; in the front end at once.
void RequestGameQuit();

// Game rates (ticks a second of the game thread); each answers the rate now in force.
inline constexpr int32_t DefaultGameRate = 30;
inline constexpr int32_t MinGameRate = 15;
inline constexpr int32_t MaxGameRate = 50;
int32_t SetDefaultGameRate();
int32_t SetGameRateIfLocal(int32_t rate);
int32_t IncreaseGameRate();
int32_t DecreaseGameRate();
int32_t ResetGameRate();

// The bar's switches, their buttons' checks kept in step.
void ToggleSimpleAdvancedMode();
void SetInterfaceHelpMode(int32_t mode);
void ToggleLockedCameraMode();
void SetLockedCameraMode(int32_t on);

// Game messages: an on-screen line in a role-playing game, else a framed box of kind 1 (unless the interface is
// disabled). The end message: the interface comes back, and the box now, or (now 0, a defeat) the local player's
// defeat at its next step.
void ShowGameMessage(const CWStr& text);
void ShowGameEndMessage(const CWStr& text, int32_t now);
// Once a game: closes the open game messages and shows the text in a framed box of kind 2 whose answer ends the
// game (null text: the game ends at once).
void ShowGameEndMessageBox(const char16_t* text);

// Writes the in-game windows, the bar's buttons and the message lines to the trace log.
void TraceInterfaceWindows();
// "Interface.BarTooltips", "Interface.NonModalMessages" and "Interface.PrintWindows".
void RegisterInGameMenuConsoleEntries();
