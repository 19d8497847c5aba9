// The role-playing unit's character: experience, levels and point counters.
#include "objects/CMoveable.h"

#include "app/state/StubCalls.h"
#include "objects/RPGLevelTable.h"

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

int32_t CRPGCharacterData::AddLevelName(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;
    std::string normal(text);
    for (char& c : normal)
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(levelNames.begin(), levelNames.end(), normal) != levelNames.end())
        return 0;
    levelNames.push_back(std::move(normal));
    return 1;
}

void CRPGUnit::AddExperience(double amount)
{
    if (!(amount > 0))
        return;
    m_character.experience += amount;
    const std::vector<SRPGLevel>& table = LevelTable();
    while (m_character.level >= 0 && static_cast<size_t>(m_character.level) < table.size() &&
           m_character.experience >= table[static_cast<size_t>(m_character.level)].threshold)
    {
        const SRPGLevel& next = table[static_cast<size_t>(m_character.level)];
        AddPoints(0, next.pointsA);
        AddPoints(1, next.pointsB);
        ++m_character.level;
    }
}

void CRPGUnit::SetMaxExperience()
{
    const std::vector<SRPGLevel>& table = LevelTable();
    if (!table.empty() && m_character.experience < table.back().threshold)
        AddExperience(table.back().threshold - m_character.experience);
}

void CRPGUnit::RecalcStats(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    RecordStubCall("CRPGUnit::RecalcStats %d %d %d %d %d", a, b, c, d, e);
}

void CRPGUnit::AddPoints(int32_t counter, int32_t amount)
{
    int32_t& points = m_character.points[counter];
    points = static_cast<int32_t>(std::clamp<int64_t>(int64_t{points} + amount, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}
