// The role-playing unit's character: experience, levels and point counters.
#include "objects/CMoveable.h"

#include "app/state/StubCalls.h"
#include "objects/RPGLevelTable.h"
#include "players/CTargetTable.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace
{

std::vector<SRPGLevel>& LevelTable()
{
    static std::vector<SRPGLevel> table;
    return table;
}

} // namespace

void SetRPGLevelTable(std::vector<SRPGLevel> levels)
{
    LevelTable() = std::move(levels);
}

const std::vector<SRPGLevel>& GetRPGLevelTable()
{
    return LevelTable();
}

void CRPGUnit::AddExperience(double amount)
{
    if (!(amount > 0))
        return;
    m_character.m_dExperience += amount;
    const std::vector<SRPGLevel>& table = LevelTable();
    while (m_character.m_nLevel >= 0 && static_cast<size_t>(m_character.m_nLevel) < table.size() &&
           m_character.m_dExperience >= table[static_cast<size_t>(m_character.m_nLevel)].threshold)
    {
        const SRPGLevel& next = table[static_cast<size_t>(m_character.m_nLevel)];
        AddPoints(0, next.pointsA);
        AddPoints(1, next.pointsB);
        ++m_character.m_nLevel;
    }
}

void CRPGUnit::SetMaxExperience()
{
    const std::vector<SRPGLevel>& table = LevelTable();
    if (!table.empty() && m_character.m_dExperience < table.back().threshold)
        AddExperience(table.back().threshold - m_character.m_dExperience);
}

void CRPGUnit::RecalcStats(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    RecordStubCall("CRPGUnit::RecalcStats %d %d %d %d %d", a, b, c, d, e);
}

void CRPGUnit::AddPoints(int32_t counter, int32_t amount)
{
    int32_t& points = m_character.PointCounter(counter);
    points = static_cast<int32_t>(std::clamp<int64_t>(int64_t{points} + amount, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

void CRPGUnit::FillTargetTable(CTargetTable& table)
{
    CMoveable::FillTargetTable(table);
    const bool refused = RefusesCommands() != 0;
    // Holders on the ground, and walkway pieces with a holder at the cursor: take or lay one.
    if (CanPlaceHolders() != 0 && !refused)
    {
        for (int32_t kind : {6, 58, 59})
            table.Set(kind, 24);
    }
    if (refused || HasLimitedLife() != 0)
        return;
    table.Set(18, 7);  // a shop unit: talk to it
    table.Set(60, 50); // a marked passive object: use it
    if (IsPlayerCharacter() != 0)
        table.Set(19, 8); // a trading character: trade with it
}
