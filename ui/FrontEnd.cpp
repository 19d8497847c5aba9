#include "ui/FrontEnd.h"

#include "ui/KeyBindingTable.h"

void PrintScreenMessage(const char16_t* /*text*/) {}

void RequestQuit(int32_t /*ask*/) {}

void ResetInterface(int32_t /*state*/, int32_t /*a*/, int32_t /*b*/) {}

void FrontEndOnStateChange(int32_t /*state*/) {}

void FrontEndProfileChosen() {}

void LoadKeyBindings()
{
    ResetKeyBindings();
}

void ReadKeyboardLayoutNames() {}
