/*
 * Keeps names and ids in two parallel arrays, either of which may be absent while the count stays.
 * Reading creates both, SetNames creates only the names, and SetId creates the ids on demand, so
 * each accessor checks its own array before indexing.
 */
#include "objects/CParNameList.h"

#include "core/CStream.h"
#include "objects/CParReader.h"
#include "objects/CParRecord.h"

#include <algorithm>

namespace
{

// Least bytes of one name in a stream: its length.
constexpr int32_t MinNameBytes = 4;

} // namespace

// The list is emptied first, so a refused count leaves no old names behind.
void CParNameList::Read(CParReader& reader, const char* countWhat, const char* nameWhat)
{
    *this = CParNameList();
    m_count = reader.ReadCount(countWhat, MinNameBytes);
    if (m_count == 0)
        return;
    m_names = std::make_unique<CStr[]>(m_count);
    m_ids = std::make_unique<int32_t[]>(m_count);
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_names[i] = reader.ReadText(nameWhat);
        m_ids[i] = -1;
    }
}

void CParNameList::Save(CStream& stream) const
{
    stream.WriteInt(m_count);
    // Once the names are freed, each one is written as length 0; the count still matches the texts
    // that follow.
    for (int32_t i = 0; i < m_count; ++i)
        WriteParText(stream, m_names ? m_names[i] : CStr());
}

CParNameList& CParNameList::Assign(const CParNameList& other)
{
    if (this == &other)
        return *this;
    m_count = other.m_count;
    m_names.reset();
    m_ids.reset();
    if (other.m_names)
    {
        m_names = std::make_unique<CStr[]>(m_count);
        for (int32_t i = 0; i < m_count; ++i)
            m_names[i] = DuplicateText(other.m_names[i]);
    }
    if (other.m_ids)
    {
        m_ids = std::make_unique<int32_t[]>(m_count);
        std::copy_n(other.m_ids.get(), m_count, m_ids.get());
    }
    return *this;
}

// Null stands for an index out of range, freed names and an empty name alike.
const char* CParNameList::GetName(int32_t i) const
{
    if (i < 0 || i >= m_count || !m_names || m_names[i].IsEmpty())
        return nullptr;
    return m_names[i].c_str();
}

const CStr& CParNameList::GetNameText(int32_t i) const
{
    static const CStr none;
    return i >= 0 && i < m_count && m_names ? m_names[i] : none;
}

int32_t CParNameList::GetId(int32_t i) const
{
    if (i < 0 || i >= m_count || !m_ids)
        return -1;
    return m_ids[i];
}

void CParNameList::SetId(int32_t i, int32_t id)
{
    if (i < 0 || i >= m_count)
        return;
    // The other entries start at -1, so ids not set yet read as unknown.
    if (!m_ids)
    {
        m_ids = std::make_unique<int32_t[]>(m_count);
        std::fill_n(m_ids.get(), m_count, -1);
    }
    m_ids[i] = id;
}

// A null names with a positive count gives a list that has a count but no names.
void CParNameList::SetNames(const CStr* names, int32_t count)
{
    *this = CParNameList();
    m_count = std::max(count, 0);
    if (m_count == 0 || names == nullptr)
        return;
    m_names = std::make_unique<CStr[]>(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        m_names[i] = DuplicateText(names[i]);
}
