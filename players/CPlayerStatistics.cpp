/*
 * Holds the operations on one side's statistics record: clearing it, answering queries by type
 * number, and writing it to or reading it from a stream. GetValue serves single values and
 * GetArrayValue the tables by side and by level, and both answer 0 for a type they do not know.
 * Totals and score are passed on as stored, so they are as fresh as the last code that set them,
 * such as CPlayer::RefreshStatistics. The stream carries bare values without tags, so Save and
 * Load must go through the fields in the same order.
 */
#include "players/CPlayerStatistics.h"

#include "core/CHashStream.h"
#include "core/CStr.h"
#include "core/CStream.h"

#include <cmath>

namespace
{

// Toward zero; a value no 32-bit word can hold (a damaged save) reads as the nearest one, NaN as 0.
int32_t Truncate(float value)
{
    // NaN compares false with both limits below and would reach the cast, whose result is then
    // undefined, so it is tested first.
    if (std::isnan(value))
        return 0;
    // The limit is 2 to the power 31, which a float holds exactly, while INT32_MAX has no exact
    // float. The next smaller float, 2147483520, still converts without loss.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The count is not written to the stream, so LoadWords must be called with the same one.
void SaveWords(CStream& stream, const int32_t* words, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        stream.WriteInt(words[i]);
}

void LoadWords(CStream& stream, int32_t* words, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        stream.ReadInt(words[i]);
}

} // namespace

void CPlayerStatistics::Init()
{
    // Fields not copied back below, among them the name, the banner and the local side, return to
    // their defaults along with the counters.
    const CPlayerStatistics cleared;
    // The identity words of the side stay: the record is cleared for the same side.
    const int32_t kind = m_kind;
    const int32_t iffBit = m_iffBit;
    const int32_t playerNumber = m_playerNumber;
    const int32_t race = m_race;
    const int32_t colour = m_colour;
    const int32_t money = m_money;
    *this = cleared;
    m_kind = kind;
    m_iffBit = iffBit;
    m_playerNumber = playerNumber;
    m_race = race;
    m_colour = colour;
    m_money = money;
}

int32_t CPlayerStatistics::GetValue(int32_t type) const
{
    // The type number is used directly as the index, so the order here must match the numbering of
    // the types from TypeMoneyEarned up to TypeBuildingsBuilt. A money type inserted there needs
    // its entry at the same place.
    const float money[] = {m_moneyEarned,         m_moneyAccrued,         m_moneyEarnedOtherwise, m_moneySpent,
                           m_moneySpentOnObjects, m_moneySpentOnResearch, m_moneySpentOnKind6,    m_reserved7};
    if (type >= TypeMoneyEarned && type < TypeBuildingsBuilt)
        return Truncate(money[type]);
    switch (type)
    {
        case TypeBuildingsBuilt:
            return m_buildingsBuilt;
        case TypeBuildingsLost:
            return m_buildingsLost;
        case TypeUnitsCreated:
            return m_unitsCreated;
        case TypeUnitsGainedByCreation:
            return m_unitsGainedByCreation;
        case TypeUnitsReceived:
            return m_unitsReceived;
        case TypeUnitsLostByDeath:
            return m_unitsLostByDeath;
        case TypeUnitsLostByRemoval:
            return m_unitsLostByRemoval;
        case TypeUnitsGivenAway:
            return m_unitsGivenAway;
        case TypeUnitsLostOtherwise:
            return m_unitsLostOtherwise;
        case TypeScore:
            return m_score;
        case TypeBuildingsDestroyedTotal:
            return m_buildingsDestroyedTotal;
        case TypeUnitsDestroyedTotal:
            return m_unitsDestroyedTotal;
        default:
            return 0;
    }
}

// An index outside the table gives 0, the same answer as an empty entry, so callers cannot tell
// the two apart.
int32_t CPlayerStatistics::GetArrayValue(int32_t type, int32_t index) const
{
    switch (type)
    {
        case TypeBuildingsDestroyed:
            return index >= 0 && index < Sides ? m_buildingsDestroyed[index] : 0;
        case TypeUnitsDestroyed:
            return index >= 0 && index < Sides ? m_unitsDestroyed[index] : 0;
        case TypeUnitsByLevel:
            return index >= 0 && index < Levels ? m_unitsByLevel[index] : 0;
        default:
            return 0;
    }
}

// Any field added, removed or moved here needs the same change in Load, and it alters the layout
// of the stream.
void CPlayerStatistics::Save(CStream& stream) const
{
    for (float value : {m_moneyEarned, m_moneyAccrued, m_moneyEarnedOtherwise, m_moneySpent, m_moneySpentOnObjects,
                        m_moneySpentOnResearch, m_moneySpentOnKind6, m_reserved7, m_reserved8, m_moneyGiven})
        stream.WriteFloat(value);
    for (int32_t value : {m_buildingsBuilt, m_kind6Built, m_buildingsLost, m_kind6Lost, m_reserved14, m_unitsCreated,
                          m_unitsGainedByCreation, m_unitsReceived, m_unitsLostByDeath, m_unitsLostByRemoval,
                          m_unitsGivenAway, m_unitsLostOtherwise})
        stream.WriteInt(value);
    SaveWords(stream, m_buildingsDestroyed, Sides);
    SaveWords(stream, m_unitsDestroyed, Sides);
    SaveWords(stream, m_unitsByLevel, Levels);
    for (int32_t value : {m_score, m_buildingsDestroyedTotal, m_unitsDestroyedTotal})
        stream.WriteInt(value);
    WriteWStr(stream, m_name);
    // The state hash leaves out which side is played here (it differs between the machines of one game).
    const int32_t localSide = IsWritingStateHash() ? 0 : m_localSide;
    // In a state hash the local side is written as 0 rather than left out, so the number and order
    // of the words stay the same.
    for (int32_t value : {m_kind, localSide, m_iffBit, m_playerNumber, m_race, m_colour, m_money})
        stream.WriteInt(value);
    stream.write(m_banner, sizeof(m_banner));
}

void CPlayerStatistics::Load(CStream& stream)
{
    // The list holds addresses because an initializer list copies its elements; with plain values
    // the reads would fill the copies and not the record.
    for (float* value :
         {&m_moneyEarned, &m_moneyAccrued, &m_moneyEarnedOtherwise, &m_moneySpent, &m_moneySpentOnObjects,
          &m_moneySpentOnResearch, &m_moneySpentOnKind6, &m_reserved7, &m_reserved8, &m_moneyGiven})
        stream.ReadFloat(*value);
    for (int32_t* value : {&m_buildingsBuilt, &m_kind6Built, &m_buildingsLost, &m_kind6Lost, &m_reserved14,
                           &m_unitsCreated, &m_unitsGainedByCreation, &m_unitsReceived, &m_unitsLostByDeath,
                           &m_unitsLostByRemoval, &m_unitsGivenAway, &m_unitsLostOtherwise})
        stream.ReadInt(*value);
    LoadWords(stream, m_buildingsDestroyed, Sides);
    LoadWords(stream, m_unitsDestroyed, Sides);
    LoadWords(stream, m_unitsByLevel, Levels);
    // The totals and the score come from the stream as they were saved and are not recomputed from
    // the tables just read.
    for (int32_t* value : {&m_score, &m_buildingsDestroyedTotal, &m_unitsDestroyedTotal})
        stream.ReadInt(*value);
    ReadWStr(stream, m_name);
    for (int32_t* value : {&m_kind, &m_localSide, &m_iffBit, &m_playerNumber, &m_race, &m_colour, &m_money})
        stream.ReadInt(*value);
    // The banner is read as raw bytes of its full array size, so a change to that size shifts
    // whatever follows the record in the stream.
    stream.read(m_banner, sizeof(m_banner));
}
