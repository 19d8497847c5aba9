#include "players/CPlayer.h"

#include "app/state/CGame.h"
#include "app/state/StubCalls.h"
#include "objects/ClassIds.h"

#include <algorithm>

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

void CPlayer::GiveMoney(float amount)
{
    if (m_money < m_maxMoney)
        m_money = std::min(m_money + amount, m_maxMoney);
    m_moneyStatistics[0] += amount;
    m_moneyStatistics[1] += amount;
}

void CPlayer::FlushPendingMoney()
{
    const float room = std::max(m_maxMoney - m_money, 0.0f);
    const float moved = std::clamp(m_pendingMoney, 0.0f, room);
    m_money += moved;
    m_pendingMoney -= moved;
}

void CPlayer::EnableCommand(int32_t command, int32_t enable)
{
    if (enable != 0)
        m_disabledCommands.erase(command);
    else
        m_disabledCommands[command] = 1;
}

int32_t CPlayer::IsCommandEnabled(int32_t command) const
{
    return m_disabledCommands.count(command) == 0 ? 1 : 0;
}

void CPlayer::SetMaxCountLimitForObject(int32_t typeId, int32_t limit)
{
    m_typeLimits[typeId] = limit;
}

int32_t CPlayer::GetMaxCountLimitForObject(int32_t typeId) const
{
    const auto found = m_typeLimits.find(typeId);
    return found != m_typeLimits.end() ? found->second : -1;
}

void CPlayer::RefreshOverviewCells()
{
    RecordStubCall("CPlayer::RefreshOverviewCells %d", m_number);
}
