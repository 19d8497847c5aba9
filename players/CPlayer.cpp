#include "players/CPlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/StubCalls.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayerStatistics.h"

CPlayer::CPlayer(CGamePlayer* gamePlayer, CW* world, int32_t number)
    : m_gamePlayer(gamePlayer), m_world(world), m_number(number)
{
}

CPlayer::~CPlayer()
{
    if (m_ai != nullptr)
        m_ai->Release();
}

CAIPlayer* CPlayer::GetAIPlayer()
{
    if (m_ai == nullptr)
        m_ai = new CAIPlayer;
    return m_ai;
}

int32_t CPlayer::IsAIEnabled()
{
    return (GetAIPlayer()->GetFlags() & CAIPlayer::FlagActive) != 0 ? 1 : 0;
}

void CPlayer::EndMission(int32_t playerId, int32_t a, int32_t b)
{
    RecordStubCall("CPlayer::EndMission %d %d %d", playerId, a, b);
}

void CPlayer::BuildStatistics(CPlayerStatistics& statistics) const
{
    statistics.Init();
    statistics.m_playerNumber = m_number;
    if (m_gamePlayer == nullptr)
        return;
    statistics.m_name = m_gamePlayer->m_name;
    statistics.m_kind = m_gamePlayer->m_control;
    statistics.m_iffBit = m_gamePlayer->m_iff;
    statistics.m_race = m_gamePlayer->m_race;
    statistics.m_colour = m_gamePlayer->m_position;
}

void CPlayer::CancelBuildingProductions()
{
    RecordStubCall("CPlayer::CancelBuildingProductions %d", m_number);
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
