/*
 * Reads, writes and copies one category as two integers and a counted run of records. Each record
 * does its own reading and saving; the category passes a record's failure on to the reader or the
 * stream and carries on with the next one.
 */
#include "objects/CParCategory.h"

#include "core/CStream.h"
#include "objects/CParReader.h"

namespace
{

// Least bytes of one record: its name length, research count and field count.
constexpr int32_t MinRecordBytes = 12;

} // namespace

CParCategory::~CParCategory() = default;

int CParCategory::Load(CStream& stream)
{
    return LoadParElement(*this, stream);
}

int CParCategory::Read(CParReader& reader)
{
    m_nGroup = reader.ReadInt();
    m_nType = reader.ReadInt();
    // Three records need at least 36 bytes left in the stream, or the count is refused and reads
    // as 0.
    const int32_t count = reader.ReadCount("record count", MinRecordBytes);
    m_records.clear();
    m_records.resize(static_cast<size_t>(count));
    for (CParRecord& record : m_records)
    {
        if (!record.Read(reader))
            reader.MarkDamaged();
    }
    return 1;
}

int CParCategory::Save(CStream& stream)
{
    stream.WriteInt(m_nGroup).WriteInt(m_nType).WriteInt(GetCount());
    for (CParRecord& record : m_records)
    {
        if (!record.Save(stream))
            stream.SetState(CStream::StateNotAllowed);
    }
    return StreamResult(stream);
}

CParCategory& CParCategory::Assign(const CParCategory& other)
{
    if (this != &other)
    {
        m_nGroup = other.m_nGroup;
        m_nType = other.m_nType;
        m_records = other.m_records;
    }
    return *this;
}

// The reference lasts only until the next AddRecord, which may move the records.
CParRecord& CParCategory::AddRecord()
{
    return m_records.emplace_back();
}
