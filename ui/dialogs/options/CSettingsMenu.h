#pragma once

#include "core/INTERFACE3/CIfDialog.h"

#include <cstdint>

// The settings menu: the game, keyboard, video and sound pages and Back. In the front end each choice is a menu
// screen (23 to 26, Back the main menu); in a game the menu closes and the page opens as a dialog. Main thread.
class CSettingsMenu : public CIfDialog
{
public:
    static constexpr int32_t Kind = 0x10001D;
    int32_t GetDialogKind() override { return Kind; }

    int32_t pausedByDialog = 0;
};

// The menu's buttons.
namespace SettingsMenuControl
{
inline constexpr int32_t Game = 1478;
inline constexpr int32_t Keyboard = 1479;
inline constexpr int32_t Video = 3;
inline constexpr int32_t Sound = 4;
inline constexpr int32_t Back = 5;
} // namespace SettingsMenuControl

// Makes and opens the settings menu (template 15569 in the front end, 15520 in a game); null when it cannot be made.
CIfDialog* ShowSettingsMenu();
int32_t SettingsMenuProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param);
// Whether a front-end screen is the menu or one of its pages, and shows it as the front end's screen.
bool IsSettingsScreen(int32_t screen);
CIfDialog* ShowSettingsScreen(int32_t screen);
