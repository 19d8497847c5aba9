#include "players/CPlayer.h"

#include "app/state/CGame.h"
#include "app/state/StubCalls.h"
#include "objects/ClassIds.h"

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
    return CGame::FindWorldSlot(m_world);
}

void CPlayer::RunQueuedCommand357()
{
    RecordStubCall("CPlayer::RunQueuedCommand357 %d", m_number);
}

void CPlayer::RefreshOverviewCells()
{
    RecordStubCall("CPlayer::RefreshOverviewCells %d", m_number);
}
