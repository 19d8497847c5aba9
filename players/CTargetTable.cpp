/*
 * Builds, merges and stores tables of one action code per target kind. The two default tables are
 * made once, on first use, by laying ranges over an all-zero table, and the default constructor
 * copies one of them. Merge compares codes by their Priority instead of their numbers, and Load
 * replaces an invalid code before storing it.
 */
#include "players/CTargetTable.h"

#include "core/CStream.h"
#include "core/TraceLog.h"

template <size_t N>
CTargetTable CTargetTable::FromRanges(const std::array<Range, N>& ranges)
{
    // The Blank constructor is needed here: the default one copies NothingCommandable, whose
    // static table may be the very one being built, and would enter its initialisation again.
    CTargetTable table{Blank{}};
    for (const Range& range : ranges)
        table.SetRange(range.first, range.last, range.code);
    return table;
}

CTargetTable::CTargetTable()
{
    *this = NothingCommandable();
}

const CTargetTable& CTargetTable::OwnSelectionDefault()
{
    static const CTargetTable table = FromRanges(std::array<Range, 9>{{{0, 6, 1},
                                                                       {7, 10, 2},
                                                                       {11, 19, 1},
                                                                       {20, 31, 2},
                                                                       {32, 42, 1},
                                                                       {43, 44, 2},
                                                                       {45, 46, 1},
                                                                       {47, 49, 0},
                                                                       {50, 60, 1}}});
    return table;
}

const CTargetTable& CTargetTable::NothingCommandable()
{
    // Kinds outside these ranges keep the 0 of the blank table, so they mean "nothing happens" and
    // not "not possible".
    static const CTargetTable table = FromRanges(std::array<Range, 3>{{{7, 10, 2}, {20, 31, 2}, {43, 44, 2}}});
    return table;
}

void CTargetTable::Merge(const CTargetTable& other)
{
    for (size_t i = 0; i < m_codes.size(); ++i)
    {
        if (Priority(other.m_codes[i]) > Priority(m_codes[i]))
            m_codes[i] = other.m_codes[i];
    }
}

// Only the order of the ranks matters, and they have gaps: 11 gives 12, 12 gives 14, 13 gives 16,
// 39 gives 42 and 40 gives 44.
int32_t CTargetTable::Priority(int32_t code)
{
    if (code == CodeNothing)
        return 1;
    if (code == CodeSelect)
        return 2;
    if (code >= 3 && code <= 11)
        return code + 1;
    if (code == 12)
        return 14;
    if (code >= 13 && code <= 39)
        return code + 3;
    if (code >= 40 && code <= 50)
        return code + 4;
    // 1, 51 and anything a table should never hold.
    return 0;
}

void CTargetTable::Fill(int32_t code)
{
    m_codes.fill(code);
}

void CTargetTable::SetRange(int32_t first, int32_t last, int32_t code)
{
    for (int32_t kind = first; kind <= last; ++kind)
        Set(kind, code);
}

void CTargetTable::Save(CStream& stream) const
{
    for (int32_t code : m_codes)
        stream.WriteInt(code);
}

void CTargetTable::Load(CStream& stream)
{
    for (size_t kind = 0; kind < m_codes.size(); ++kind)
    {
        int32_t code = m_codes[kind];
        stream.ReadInt(code);
        if (!IsValidCode(code))
        {
            TraceLog("CTargetTable::Load: code %d of kind %d is no action code, read as %d\n", code,
                     static_cast<int32_t>(kind), CodeNotPossible);
            code = CodeNotPossible;
        }
        m_codes[kind] = code;
    }
}
