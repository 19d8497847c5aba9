/*
 * Loads, saves and deep-copies one research entry. Read and Save go through the fields in the same
 * sequence, so a field added to one must be added at the same place in the other, or everything
 * behind it is misread.
 */
#include "objects/CResearchEntry.h"

#include "core/CStream.h"
#include "objects/CParReader.h"
#include "objects/CParRecord.h"

#include <algorithm>

CResearchEntry::~CResearchEntry() = default;

int CResearchEntry::Load(CStream& stream)
{
    return LoadParElement(*this, stream);
}

int CResearchEntry::Read(CParReader& reader)
{
    // Read judges this entry by the growth of the reader's refusal count, so refusals met before
    // it do not make it fail.
    const int32_t refusals = reader.GetRefusals();
    *this = CResearchEntry();
    m_nRace = reader.ReadInt();
    for (int32_t& value : m_anValue)
        value = reader.ReadInt();
    m_szName = reader.ReadText("research name length");
    m_szText = reader.ReadText("research text length");
    m_nValue5 = reader.ReadInt();
    m_szMesh = reader.ReadText("research mesh length");
    m_nValue6 = reader.ReadInt();
    m_prereqs.Read(reader, "prerequisite count", "prerequisite name length");
    return reader.GetRefusals() == refusals ? 1 : 0;
}

int CResearchEntry::Save(CStream& stream)
{
    stream.WriteInt(m_nRace);
    for (int32_t value : m_anValue)
        stream.WriteInt(value);
    WriteParText(stream, m_szName);
    WriteParText(stream, m_szText);
    stream.WriteInt(m_nValue5);
    WriteParText(stream, m_szMesh);
    stream.WriteInt(m_nValue6);
    m_prereqs.Save(stream);
    return StreamResult(stream);
}

CResearchEntry& CResearchEntry::Assign(const CResearchEntry& other)
{
    // Self-assignment leaves early, before any text is replaced by a duplicate of itself.
    if (this == &other)
        return *this;
    m_nRace = other.m_nRace;
    std::copy_n(other.m_anValue, 4, m_anValue);
    m_szName = DuplicateText(other.m_szName);
    m_szText = DuplicateText(other.m_szText);
    m_nValue5 = other.m_nValue5;
    m_szMesh = DuplicateText(other.m_szMesh);
    m_nValue6 = other.m_nValue6;
    m_prereqs = other.m_prereqs;
    return *this;
}

// An index outside 0..3 changes nothing, matching GetValue, which answers 0 there.
void CResearchEntry::SetValue(int32_t i, int32_t value)
{
    if (i >= 0 && i < 4)
        m_anValue[i] = value;
}
