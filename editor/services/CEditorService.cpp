/*
 * Holds the defaults that need the complete controller type or do nothing; the rectangle argument
 * stays unchanged.
 */
#include "editor/services/CEditorService.h"

#include "players/CLocalPlayer.h"

CLocalPlayer* CEditorService::CreateLevelEditor()
{
    return new CLocalPlayer;
}

void CEditorService::NewMap(CLocalPlayer*, int32_t, int32_t) {}

int32_t CEditorService::GetGameRectOverride(CInt4&)
{
    return 0;
}
