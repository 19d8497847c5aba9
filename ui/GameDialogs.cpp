#include "ui/GameDialogs.h"

void ClearDialogState() {}
