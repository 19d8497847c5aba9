#pragma once

#include "core/CSerializable.h"
#include "objects/CParRecord.h"

#include <cstdint>
#include <vector>

class CParReader;

// One category of the parameter database: the race it belongs to (its group; for race-info categories the race
// number), its type, and its records in id order.
//
// Stream form: int32 race, int32 type, int32 R, then R records.
class CParCategory : public CSerializable
{
public:
    CParCategory() = default;
    CParCategory(const CParCategory& other) : CSerializable() { Assign(other); }
    CParCategory(CParCategory&&) noexcept = default;
    CParCategory& operator=(const CParCategory& other) { return Assign(other); }
    CParCategory& operator=(CParCategory&&) noexcept = default;
    ~CParCategory() override;

    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Reads the stream form. A record whose read fails marks the read as damaged and the next record is read; the
    // category answers 1 (the reader's state tells the caller).
    int Read(CParReader& reader);
    // Deep copy of the race, type and every record.
    CParCategory& Assign(const CParCategory& other);

    int32_t GetRace() const { return m_nGroup; }
    int32_t GetType() const { return m_nType; }
    int32_t GetCount() const { return static_cast<int32_t>(m_records.size()); }
    // Record i, or null beyond the records.
    const CParRecord* GetRecord(int32_t i) const { return IsRecord(i) ? &m_records[i] : nullptr; }
    CParRecord* GetRecord(int32_t i) { return IsRecord(i) ? &m_records[i] : nullptr; }

    // Building categories (tools, tests).
    void SetRace(int32_t race) { m_nGroup = race; }
    void SetType(int32_t type) { m_nType = type; }
    CParRecord& AddRecord();

private:
    bool IsRecord(int32_t i) const { return i >= 0 && i < GetCount(); }

    int32_t m_nGroup = 0;
    int32_t m_nType = 0;
    std::vector<CParRecord> m_records;
};
