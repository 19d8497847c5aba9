#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"

#include <cstdint>
#include <vector>

// The game menu: the commands of a menu resource of the program (its first popup) as a column of buttons, built at
// run time. The controller's variant hands the chosen command to the in-game menu handler (save, load, restart,
// options, end, the editor's file commands); the end-of-mission variant (menu 8196) restarts, loads or ends the game
// itself. Modal; it pauses a game on this machine while it shows and lets the hover windows show meanwhile. Main
// thread.
class CGameMenuDialog : public CIfDialog
{
public:
    enum class EVariant : int32_t
    {
        Controller,
        EndOfMission,
    };

    explicit CGameMenuDialog(EVariant variant) : variant(variant) {}
    int32_t GetLayer() override { return layer; }
    // Both close with -1; choosing keeps the command for the close.
    void CloseMenu() { EndDialog(-1); }
    void Choose(int32_t id);
    // Carries the chosen command out (the dialog has closed).
    void RunChosenCommand();

    EVariant variant;
    // The command of the pressed button (-1: none).
    int32_t chosen = -1;
    // The release of the Escape press that opened the menu does not close it.
    int32_t ignoreFirstEsc = 1;
    int32_t pausedByDialog = 0;
    int32_t restoreInterfaceFlag = 0;
    int32_t layer = 0;
};

// The menus' commands.
namespace GameMenuId
{
inline constexpr int32_t Load = 8193;
inline constexpr int32_t Save = 8194;
inline constexpr int32_t Restart = 8196;
inline constexpr int32_t Options = 8201;
inline constexpr int32_t End = 8202;
inline constexpr int32_t EndOfMissionMenu = 8196;
} // namespace GameMenuId

// The controller's game menu of a menu resource; state 2 (the controller found the hover windows' switch set and
// cleared it) sets the switch again when the menu closes. Null when the menu or the dialog cannot be made.
CGameMenuDialog* ShowGameMenu(int32_t menu, int32_t state = 0);
// The end-of-mission menu (8196).
CGameMenuDialog* ShowEndOfMissionMenu();
int32_t GameMenuProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);
// The texts and ids of the last menu built (-1 and an empty text for a separator).
const std::vector<CWStr>& GetGameMenuTexts();
const std::vector<int32_t>& GetGameMenuIds();
