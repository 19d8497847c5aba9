/*
 * Holds the one shared input state, created on first use, and answers modifier queries for which
 * either the left or the right key is enough.
 */
#include "core/INTERFACE3/services/InputState.h"

InputState& GetInputState()
{
    static InputState state;
    return state;
}

bool IsShiftKeyDown()
{
    return IsKeyHeld(KeyCode::LeftShift) || IsKeyHeld(KeyCode::RightShift);
}

bool IsCtrlOrShiftKeyDown()
{
    return IsShiftKeyDown() || IsKeyHeld(KeyCode::LeftCtrl) || IsKeyHeld(KeyCode::RightCtrl);
}

bool IsAltKeyDown()
{
    return IsKeyHeld(KeyCode::LeftAlt) || IsKeyHeld(KeyCode::RightAlt);
}
