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

// The player menu's handler, which sees its events before the front end: it lists the profiles with the last
// player's line selected; Enter (the button, or Enter in the name field) loads the typed name's profile, making it
// first when there is none, or else the selected line's; a double click loads the line's; Delete asks and removes
// the selected profile with its folder. 1 lets the front end go on with the event (an activation then leaves the
// menu by its code), 0 keeps the screen.
int32_t PlayerProfileDialogProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam);
