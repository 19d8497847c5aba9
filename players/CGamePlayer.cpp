#include "players/CGamePlayer.h"

#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "world/CW.h"

CGamePlayer::CGamePlayer() = default;

CGamePlayer::~CGamePlayer()
{
    CGamePlayer::Unlink();
}

uint32_t CGamePlayer::GetClassId() const
{
    return ClassIds::GamePlayer;
}

uint32_t CGamePlayer::Unlink()
{
    for (CPlayer*& player : m_players)
    {
        delete player;
        player = nullptr;
    }
    return CRefObject::Unlink();
}

int32_t CGamePlayer::Init(int32_t number, int32_t control)
{
    m_number = number;
    m_control = control;
    return 1;
}

void CGamePlayer::TickStep(uint32_t /*worldStepFlags*/) {}

CPlayer* CGamePlayer::GetPlayer(int32_t worldIndex) const
{
    return worldIndex >= 0 && worldIndex < MaxWorlds ? m_players[worldIndex] : nullptr;
}

CPlayer* CGamePlayer::WorldAdded(CW* world)
{
    if (world == nullptr || world->GetSlot() < 0 || world->GetSlot() >= MaxWorlds)
        return nullptr;
    CPlayer*& player = m_players[world->GetSlot()];
    if (player == nullptr)
        player = new CPlayer(this, world, m_number);
    return player;
}

void CGamePlayer::WorldRemoved(CW* world)
{
    if (world == nullptr || world->GetSlot() < 0 || world->GetSlot() >= MaxWorlds)
        return;
    delete m_players[world->GetSlot()];
    m_players[world->GetSlot()] = nullptr;
}
