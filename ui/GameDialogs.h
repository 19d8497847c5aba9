#pragma once

// Clears the game dialogs' state at a game-state change.
void ClearDialogState();
