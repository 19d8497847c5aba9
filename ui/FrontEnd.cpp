/*
 * Thin entry points through which the game reaches the interface: quit requests, state changes,
 * the chosen profile and key names are passed straight on to the functions that do the work.
 */
#include "ui/FrontEnd.h"

#include "ui/InGameMenu.h"

#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/KeyBindingTable.h"
#include "ui/MenuScene.h"

void RequestQuit(int32_t /*ask*/)
{
    // The argument is not looked at; every request goes the same way.
    RequestGameQuit();
}

void ResetInterface(int32_t state, int32_t load, int32_t keepScreen)
{
    SetInterfaceMode(state, load, keepScreen);
}

void FrontEndOnStateChange(int32_t state)
{
    OnGameStateChanged(state);
}

void FrontEndProfileChosen()
{
    SelectMainMenuForProfile();
}

void LoadKeyBindings()
{
    BuildShortcutIndex();
    ResetKeyBindings();
}

void ReadKeyboardLayoutNames()
{
    LoadLocalKeyNames(KeyboardLanguageId());
}

uint32_t GetFrontEndScreenWord()
{
    return 0;
}

int32_t ShowOverFirstLayout(CIfDialog* /*dialog*/)
{
    return 0;
}

void InterfaceRestoreAfterLoading(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}

void InterfaceAfterLoading() {}

void SetInterfaceFlagBits(uint32_t bits)
{
    // Only adds bits; those already set stay.
    GetInterfaceState().flags |= bits;
}
