#include "players/CPlayer.h"

#include "objects/ClassIds.h"
#include "world/CW.h"

CPlayer::CPlayer(CGamePlayer* gamePlayer, CW* world, int32_t number)
    : m_gamePlayer(gamePlayer), m_world(world), m_number(number)
{
}

uint32_t CPlayer::GetClassId() const
{
    return ClassIds::Player;
}

int32_t CPlayer::GetWorldIndex() const
{
    return m_world != nullptr ? m_world->GetSlot() : -1;
}
