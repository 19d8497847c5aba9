/*
 * Finds the local controller's player by number among the host's own player entries, giving null
 * as soon as a link in that chain is missing.
 */
#include "script/mission/MissionHumanPlayer.h"

#include "app/state/CGame.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"

CPlayer* FindMissionHumanPlayer(CAIW* host)
{
    if (host == nullptr)
        return nullptr;
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* current = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (current == nullptr)
        return nullptr;
    return host->GetPlayerEntry(current->GetNumber());
}
