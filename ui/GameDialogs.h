#pragma once

#include <cstdint>

// Clears the game dialogs' state at a game-state change.
void ClearDialogState();
// The menus' open windows, dialogs and pages, and the player list (forced: also those that ask first).
void CloseMenuWindows();
void ClosePlayerListDialog(int32_t force);
void CloseMenuDialogs();
void CloseMenuPages(int32_t all, int32_t force);
