#pragma once

#include <cstdint>

// Shows a text as on-screen message lines; the console's output.
void PrintScreenMessage(const char16_t* text);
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
