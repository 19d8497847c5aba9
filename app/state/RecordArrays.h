#pragma once

#include "core/ArrayRules.h"
#include "core/ArrayTypes.h"
#include "core/CDynArray.h"
#include "core/CWStr.h"
#include "players/CPlayerStatistics.h"

#include <cstdint>

// The least bytes one statistics record takes in a stream (its money, counters and arrays).
inline constexpr int32_t PlayerStatisticsMinStreamSize = 256;

// The players' statistics of an ended world. Stream form: int32 count, int32 growth step, the records.
class CPlayerStatisticsArray
    : public CDynArray<CPlayerStatistics, CStreamedRecordRule<CPlayerStatistics, PlayerStatisticsMinStreamSize>>
{
};

// One entry of a player's object lists and unit groups (copied only, never stored).
struct CPlayerDataRecord
{
    int32_t id = -1;
    CIntArray values;
    int32_t a = 0;
    int32_t b = 1;
    int32_t c = 0;
    int16_t shorts[5] = {};
    int32_t d = 0;
    int32_t e = 0;
    int32_t f = -1;
    CWStr text;
    int32_t g = -1;
    int32_t h = 0;

    CPlayerDataRecord() = default;
    CPlayerDataRecord(const CPlayerDataRecord& other) { Copy(other); }
    CPlayerDataRecord& operator=(const CPlayerDataRecord& other)
    {
        Copy(other);
        return *this;
    }
    // Every field; the int array takes the source's count and values.
    void Copy(const CPlayerDataRecord& source);
};

// An int and the records; Assign makes it equal to another list.
class CPlayerDataList
{
public:
    void Assign(const CPlayerDataList& source);

    int32_t m_value = 0;
    CDynArray<CPlayerDataRecord, CConstructedRule<CPlayerDataRecord>> m_records;
};
