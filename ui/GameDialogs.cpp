#include "ui/GameDialogs.h"

void ClearDialogState() {}

void CloseMenuWindows() {}

void ClosePlayerListDialog(int32_t /*force*/) {}

void CloseMenuDialogs() {}

void CloseMenuPages(int32_t /*all*/, int32_t /*force*/) {}
