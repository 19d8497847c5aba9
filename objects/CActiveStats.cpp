// The magic points, counters and experience of active objects.
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "objects/ExperienceTable.h"

#include <algorithm>

namespace
{

constexpr int32_t MaxMagic = 0xFFFF;
constexpr int32_t MaxExperienceLevel = ExperienceRows - 1;

// Takes 64 bits so that callers can add or subtract full 32-bit amounts without overflow before
// the clamp to 0 to 65535.
uint16_t ClampMagic(int64_t value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, MaxMagic));
}

} // namespace

int32_t CActive::RefillMagic()
{
    if (m_fMagic >= static_cast<float>(m_wMagicBase))
        return 0;
    m_fMagic = static_cast<float>(m_wMagicBase);
    return 1;
}

// Spending more than is left ends at 0: 10 points less 15 gives 0.
void CActive::UseMagicPoints(int32_t amount)
{
    m_fMagic = static_cast<float>(ClampMagic(int64_t{GetMagicPoints()} - amount));
}

// Lowering the maximum pulls the points down with it, raising it leaves them: 80 of 100 with delta
// -50 becomes 50 of 50.
void CActive::AddMagicMaximum(int32_t delta)
{
    m_wMagicBase = ClampMagic(int64_t{m_wMagicBase} + delta);
    m_fMagic = std::min(m_fMagic, static_cast<float>(m_wMagicBase));
}

void CActive::SetMagic(int32_t points, int32_t maximum)
{
    m_wMagicBase = ClampMagic(maximum);
    m_fMagic = static_cast<float>(std::min(ClampMagic(points), m_wMagicBase));
}

// The counters saturate, so 250 plus 10 stays at 255; other indexes are ignored.
void CActive::AddCounter(int32_t which, int32_t delta)
{
    if (which == 0 || which == 1)
        m_counters[which] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{m_counters[which]} + delta, 0, 255));
}

int32_t CActive::ExperienceColumn() const
{
    const uint32_t classId = GetClassId();
    if (IsA(classId, ClassIds::Harvester))
        return 1;
    return IsA(classId, ClassIds::Builder) ? 2 : 0;
}

// Sets the points to the level's table value so the two agree. A level outside the table changes
// nothing.
void CActive::SetExperienceLevel(int32_t level)
{
    if (level < 0 || level > MaxExperienceLevel)
        return;
    m_byLevel = static_cast<uint8_t>(level);
    m_wExp = static_cast<uint16_t>(GetExperienceTableValue(level, ExperienceColumn()) & 0xFFFF);
}

void CActive::SetExperiencePoints(int32_t points)
{
    m_wExp = static_cast<uint16_t>(std::max(points, 0) & 0xFFFF);
    const int32_t column = ExperienceColumn();
    int32_t level = 0;
    // The level bound is tested first, which keeps level + 1 within the table's rows.
    while (level < MaxExperienceLevel && m_wExp >= GetExperienceTableValue(level + 1, column))
        ++level;
    m_byLevel = static_cast<uint8_t>(level);
}
