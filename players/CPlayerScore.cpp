// The side's statistics completed at the end of a mission, its score, and whether an ally still plays.
#include "app/state/CGame.h"
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "players/PlayerScore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Role-playing characters hold every bit of this class id; they are not counted by level.
constexpr uint32_t RPGUnitClass = 0x4300111;
// The money of the regular accrual scores one point per this much.
constexpr double MoneyPerPoint = -2000.0;

int32_t Sum(const int32_t (&values)[CPlayerStatistics::Sides])
{
    int64_t sum = 0;
    for (int32_t value : values)
        sum += value;
    return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

// Truncated toward zero; out of range or not a number gives the nearest int32 (0 for not a number).
int32_t TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double limited = std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(limited);
}

// The score of a record for the side of number n.
int32_t ScoreOf(const CPlayerStatistics& s, int32_t number)
{
    const int32_t n = std::clamp(number, 0, CPlayerStatistics::Sides - 1);
    // Wide arithmetic, wrapped to 32 bits at the end as the record keeps it.
    const int64_t a = s.m_unitsCreated;
    const int64_t b = s.m_buildingsBuilt;
    const int64_t c = s.m_unitsGainedByCreation;
    const int64_t ownA = s.m_buildingsDestroyed[n];
    const int64_t ownB = s.m_unitsDestroyed[n];
    const int64_t otherA = s.m_buildingsDestroyedTotal - ownA;
    const int64_t otherB = s.m_unitsDestroyedTotal - ownB;
    const int64_t t = TruncateToInt(static_cast<double>(s.m_moneyAccrued) / MoneyPerPoint);
    int64_t score = 2 * (a + 2 * b + otherB) - 3 * (ownA + ownB) + s.m_kind6Built / 4 + c + 5 * otherA - t;
    if (otherA + otherB > a + b)
        score += 4 * (otherA + otherB - a - b);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(score)));
}

} // namespace

CPlayerStatistics& CPlayer::RefreshStatistics()
{
    PruneUnlinked(m_pUnits);
    for (int32_t i = 0; m_pUnits != nullptr && i < m_pUnits->GetSize(); ++i)
    {
        CGeneric* object = (*m_pUnits)[i];
        const auto* unit = dynamic_cast<const CActive*>(object);
        if (unit == nullptr || !unit->IsActive() || !unit->IsPlaced() || IsA(unit->GetClassId(), RPGUnitClass))
            continue;
        const int32_t level = std::clamp(unit->GetExperienceLevel(), 0, CPlayerStatistics::Levels - 1);
        ++m_statistics.m_unitsByLevel[level];
    }
    m_statistics.m_buildingsDestroyedTotal = Sum(m_statistics.m_buildingsDestroyed);
    m_statistics.m_unitsDestroyedTotal = Sum(m_statistics.m_unitsDestroyed);
    m_statistics.m_score = ComputeScore();
    m_statistics.m_playerNumber = m_number;
    m_statistics.m_money = TruncateToInt(m_money);
    if (m_pGamePlayer != nullptr)
    {
        m_statistics.m_name = m_pGamePlayer->m_name;
        m_statistics.m_kind = m_pGamePlayer->m_control;
        m_statistics.m_localSide = m_pGamePlayer->m_input;
        m_statistics.m_iffBit = m_pGamePlayer->m_iff;
        m_statistics.m_race = m_pGamePlayer->m_race;
        m_statistics.m_colour = m_pGamePlayer->m_position;
        std::memcpy(m_statistics.m_banner, m_pGamePlayer->m_banner, sizeof(m_statistics.m_banner));
    }
    return m_statistics;
}

int32_t CPlayer::ComputeScore() const
{
    return ScoreOf(m_statistics, m_number);
}

int32_t ScoreOfRecord(const CPlayerStatistics& statistics, int32_t number)
{
    return ScoreOf(statistics, number);
}

int32_t CurrentScoreOf(const CPlayer& player)
{
    CPlayerStatistics now = player.m_statistics;
    now.m_buildingsDestroyedTotal = Sum(now.m_buildingsDestroyed);
    now.m_unitsDestroyedTotal = Sum(now.m_unitsDestroyed);
    return ScoreOf(now, player.GetNumber());
}

int32_t CPlayer::IsAnyAllyInPlay() const
{
    if (m_pGamePlayer == nullptr || m_pGamePlayer->m_allies == 0)
        return 0;
    for (int32_t side = 0; side < CGame::MaxPlayers; ++side)
    {
        if ((m_pGamePlayer->m_allies & (1u << side)) == 0)
            continue;
        const CGamePlayer* ally = CGame::GetPlayer(side);
        const CPlayer* player = ally != nullptr ? ally->GetPlayer(m_worldIndex) : nullptr;
        if (player != nullptr && player->GetWorld() == m_pWorld && player->IsInPlay() != 0)
            return 1;
    }
    return 0;
}
