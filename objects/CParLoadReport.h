#pragma once

#include "core/CStr.h"
#include "core/CStrArray.h"

#include <cstdint>

class CParRecord;

// What the last load of the parameter database found wrong: damaged files, records whose field count does not match a
// layout and names (layout links, required research, prerequisites) that name nothing. The game goes on regardless; the
// report is there for tools and developers. Collecting costs nothing while nothing is wrong.
class CParLoadReport
{
public:
    void Clear() { m_lines.RemoveAll(); }
    int32_t GetCount() const { return m_lines.GetSize(); }
    const CStrArray& GetLines() const { return m_lines; }

    void AddSizeMismatch(int32_t typeId, const CParRecord& record, const char* layout, int32_t expected, bool atLeast);
    void AddUnknownLink(int32_t typeId, const CParRecord& record, int32_t nameField, const char* name);
    void AddUnknownResearch(const char* owner, const char* ownerName, const char* name);
    void AddDamagedFile(const char* fileName);

private:
    CStrArray m_lines;
};
