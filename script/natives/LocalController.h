#pragma once

#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

class CLocalPlayer;

namespace scriptplayers
{

// The controller of this machine when the player is the side played here, else null: what a native shows or keeps
// for the human player (texts, groups, selection) does nothing for any other side (a computer side, or a human side
// of another peer).
inline CLocalPlayer* LocalControllerOf(const CPlayer& player)
{
    const CGamePlayer* side = player.GetGamePlayer();
    if (side == nullptr || side->m_input == 0)
        return nullptr;
    return CGame::GetLocalController();
}

} // namespace scriptplayers
