// The think tasks of the computer player. Each comes with the part of the computer player's play that it carries
// out; until then it does nothing, and the scheduler's calls cost nothing. The one service the set-up needs at once,
// where a player is found, is here in full.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

namespace
{

// The cell of the first live object of a side's list; dead entries met before it are released and removed.
bool FirstLiveCell(CPlayerUnitList*& list, int32_t& x, int32_t& y)
{
    while (list != nullptr && list->GetSize() > 0)
    {
        const CGeneric* object = (*list)[0];
        if (object != nullptr && object->IsLinked())
        {
            x = object->GetPosition().GetCellX();
            y = object->GetPosition().GetCellY();
            return true;
        }
        RemoveListElement(list, 0);
    }
    return false;
}

} // namespace

void CAIPlayer::GetPlayerPosition(int32_t playerNumber, int32_t& x, int32_t& y)
{
    CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    if (world != nullptr && playerNumber >= 0 && playerNumber < CLevelInfo::MaxPlayers)
    {
        const SLevelPlayer& start = world->m_LevelInfo.m_aPlayers[playerNumber];
        if ((start.dwFlags & CLevelInfo::PlayerStartSet) != 0)
        {
            x = world->m_rect.left + start.x;
            y = world->m_rect.top + start.y;
            return;
        }
        const CGamePlayer* gamePlayer = CGame::GetPlayer(playerNumber);
        CPlayer* side = gamePlayer != nullptr ? gamePlayer->GetPlayer(m_pPlayer->GetWorldIndex()) : nullptr;
        if (side != nullptr && side->GetWorld() == world &&
            (FirstLiveCell(*side->GetBuildings(), x, y) || FirstLiveCell(*side->GetUnits(), x, y)))
            return;
    }
    x = (m_rcMap.left + m_rcMap.right) / 2;
    y = (m_rcMap.top + m_rcMap.bottom) / 2;
}
