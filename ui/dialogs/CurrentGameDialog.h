#pragma once

#include <cstdint>

class CIfDialog;

// The human player's controller keeps one game dialog at a time (the game menu, the load and save dialog): a new one
// replaces the old one, whose reference goes (it is not closed). Main thread.
void SetCurrentGameDialog(CIfDialog* dialog);
CIfDialog* GetCurrentGameDialog();
// The kind of the current dialog (-1: none), whether it is open and shown.
int32_t GetCurrentGameDialogKind();
bool IsCurrentGameDialogVisible();
// Drops the current dialog, closing it first (with -1) when asked and it is open.
void ReleaseCurrentGameDialog(int32_t close);
// Moves a dialog to the middle of the interface's screen.
void CentreDialogOnScreen(CIfDialog& dialog);
