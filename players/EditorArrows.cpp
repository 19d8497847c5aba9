/*
 * Stores the arrows key as 0 or 1 and reports it only in the editor state.
 */
#include "players/EditorArrows.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"

namespace
{

int32_t s_held = 0;

} // namespace

int32_t EditorArrowsKeyHeld()
{
    return g_nGameState == CGame::StateEditor && s_held != 0 ? 1 : 0;
}

void SetEditorArrowsKey(int32_t held)
{
    s_held = held != 0 ? 1 : 0;
}
