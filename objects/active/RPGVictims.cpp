/*
 * Walks the world slots of game players 0 to 7, keeps the players whose world is the one asked
 * about, and looks for the victim in their unit lists by pointer. Missing sides, players and lists
 * are skipped, and nothing is changed.
 */
#include "objects/active/RPGVictims.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

namespace
{

constexpr int32_t ProtectingSides = 8;

} // namespace

int IsRPGProtectedVictim(CGeneric* victim, CW* world)
{
    if (g_bRPGGame == 0 || victim == nullptr || world == nullptr)
        return 0;
    for (int32_t number = 0; number < ProtectingSides; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        if (side == nullptr)
            continue;
        for (int32_t slot = 0; slot < CGamePlayer::MaxWorlds; ++slot)
        {
            CPlayer* player = side->GetPlayer(slot);
            // A side may have a player in several worlds, so the other slots' units don't count.
            if (player == nullptr || player->GetWorld() != world)
                continue;
            const CPlayerUnitList* units = *player->GetUnits();
            if (units == nullptr)
                continue;
            for (CGeneric* unit : *units)
            {
                if (unit == victim)
                    return 1;
            }
        }
    }
    return 0;
}
