#pragma once

#include <cstdint>

// Shows a text as on-screen message lines; the console's output (ui/ScreenMessages.h).
#include "ui/ScreenMessages.h"
// The window-close request: asks the player or ends at once, depending on the state.
void RequestQuit(int32_t ask);
// Resets the interface for a game-state change.
void ResetInterface(int32_t state, int32_t a, int32_t b);
// Brings up the front end for states above 3.
void FrontEndOnStateChange(int32_t state);
// Sets the first menu screen once the current profile has a name.
void FrontEndProfileChosen();
// Builds the default key-binding table; reads the key names of the keyboard layout.
void LoadKeyBindings();
void ReadKeyboardLayoutNames();

class CIfDialog;
// The front end's current screen word (low 16 bits the screen, the second byte its group).
uint32_t GetFrontEndScreenWord();
// The picture linked to a background name or a screen id (ui/BackgroundLinks.h).
#include "ui/BackgroundLinks.h"
// Puts a dialog over the first interface layout and shows both: 1, or 0 when there is no layout.
int32_t ShowOverFirstLayout(CIfDialog* dialog);
// The interface after a loading screen that lay over it, and after a load from within a game.
void InterfaceRestoreAfterLoading(int32_t a, int32_t b, int32_t c);
void InterfaceAfterLoading();
// Sets bits of the interface's flag word.
void SetInterfaceFlagBits(uint32_t bits);
