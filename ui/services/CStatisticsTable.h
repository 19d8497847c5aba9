#pragma once

#include "core/ArrayRules.h"
#include "core/ArrayTypes.h"
#include "core/CDynArray.h"
#include "core/CStr.h"

#include <cstdint>

// One column of the statistics screen: its name and two value rows.
struct CStatisticsColumn
{
    CStr name;
    CIntArray first;
    CIntArray second;
};

class CStatisticsColumnArray : public CDynArray<CStatisticsColumn, CConstructedRule<CStatisticsColumn>>
{
};

// The statistics columns of an ended world, kept for the statistics screen. Least form: the screen fills the
// columns; the game flow collects and clears them.
class CStatisticsTable
{
public:
    bool IsEmpty() const { return m_columns.IsEmpty(); }
    void Clear() { m_columns.SetSize(0, -1, 1); }
    // The columns of a world's statistics (filled by the statistics screen when it is there).
    virtual void Collect(int32_t worldIndex) { (void)worldIndex; }
    virtual ~CStatisticsTable() = default;

    CStatisticsColumnArray m_columns;
};
