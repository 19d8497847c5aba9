#pragma once

#include <cstdint>

class CIfDialog;

// Control ids of the player menu (its template DIALOG0000).
namespace PlayerMenuControl
{
inline constexpr int32_t Enter = 1;
inline constexpr int32_t Players = 1240;
inline constexpr int32_t NewName = 1241;
inline constexpr int32_t Delete = 1366;
} // namespace PlayerMenuControl

// The player menu's own handler, which sees its events before the menus: it lists the profiles with the last player
// selected, and Enter makes the typed name's profile (or takes the selected one) current and goes on to the main menu.
// 0 for the events it has taken in full.
int32_t PlayerProfileDialogProc(CIfDialog* window, int32_t event, int32_t id, int32_t param);
