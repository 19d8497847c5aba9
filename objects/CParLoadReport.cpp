/*
 * Turns each problem found while loading into one line of text, putting a placeholder where an
 * owner's name is missing. Lines are kept in the order in which they were added.
 */
#include "objects/CParLoadReport.h"

#include "core/Format.h"
#include "objects/CParRecord.h"

namespace
{

// A null passed for %s is undefined in printf-style formatting, and GetName answers null for
// nameless records.
const char* NameOrNone(const char* name)
{
    return name != nullptr ? name : "(no name)";
}

} // namespace

// A record "A" with id 0x00020005 and 3 fields, against a layout "B" of at least 5, gives: record
// A (0x00020005): 3 fields, layout B needs at least 5.
void CParLoadReport::AddSizeMismatch(int32_t typeId, const CParRecord& record, const char* layout, int32_t expected,
                                     bool atLeast)
{
    m_lines.Add(StrFormat("record %s (0x%08X): %d fields, layout %s needs %s%d", NameOrNone(record.GetName()), typeId,
                          record.GetFieldCount(), layout, atLeast ? "at least " : "", expected));
}

void CParLoadReport::AddUnknownLink(int32_t typeId, const CParRecord& record, int32_t nameField, const char* name)
{
    m_lines.Add(StrFormat("record %s (0x%08X) field %d: unknown record name \"%s\"", NameOrNone(record.GetName()),
                          typeId, nameField, name));
}

void CParLoadReport::AddUnknownResearch(const char* owner, const char* ownerName, const char* name)
{
    m_lines.Add(StrFormat("%s %s: unknown research name \"%s\"", owner, NameOrNone(ownerName), NameOrNone(name)));
}

void CParLoadReport::AddDamagedFile(const char* fileName)
{
    m_lines.Add(StrFormat("file %s is damaged: counts or texts were refused; the rest was read as far as it went",
                          fileName != nullptr && *fileName != '\0' ? fileName : "(stream)"));
}
