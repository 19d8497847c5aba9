#include "players/CTargetTable.h"

#include "core/CStream.h"

template <size_t N>
CTargetTable CTargetTable::FromRanges(const std::array<Range, N>& ranges)
{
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
    for (int32_t& code : m_codes)
        stream.ReadInt(code);
}
