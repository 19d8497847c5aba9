/*
 * Passes explored blocks on to DiscoverBlockForMask, dropping its result, and looks up the local
 * side's bit through the local controller, 0 when either is null.
 */
#include "players/Exploration.h"

#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/GamePlayerDiscovery.h"

void ExploreBucket(int32_t bx, int32_t by, int32_t level, uint16_t playerMask)
{
    DiscoverBlockForMask(bx, by, level, playerMask);
}

uint16_t GetLocalPlayerMask()
{
    const CLocalPlayer* local = CGame::GetLocalController();
    const CGamePlayer* side = local != nullptr ? local->GetGamePlayer() : nullptr;
    return side != nullptr ? side->m_iff : 0;
}
