/*
 * Copies player data records and lists member by member, sizing each target array to its source
 * before filling it. A list copies its records through the record's own Copy, so the nested int
 * arrays are duplicated too.
 */
#include "app/state/RecordArrays.h"

void CPlayerDataRecord::Copy(const CPlayerDataRecord& source)
{
    if (this == &source)
        return;
    id = source.id;
    values.SetSize(source.values.GetSize(), -1, 1);
    for (int32_t i = 0; i < source.values.GetSize(); ++i)
        values[i] = source.values[i];
    a = source.a;
    b = source.b;
    c = source.c;
    for (int32_t i = 0; i < 5; ++i)
        shorts[i] = source.shorts[i];
    d = source.d;
    e = source.e;
    f = source.f;
    text = source.text;
    g = source.g;
    h = source.h;
}

void CPlayerDataList::Assign(const CPlayerDataList& source)
{
    // A self-assignment would resize the very array it is about to read.
    if (this == &source)
        return;
    m_value = source.m_value;
    m_records.SetSize(source.m_records.GetSize(), -1, 1);
    for (int32_t i = 0; i < source.m_records.GetSize(); ++i)
        m_records[i].Copy(source.m_records[i]);
}
