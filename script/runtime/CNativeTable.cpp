/*
 * Natives are kept in registration order, so a native's position is the index by which it is
 * found, bound and called. A first registration pass appends entries; after BeginRegistration
 * rewinds the cursor, a later pass only compares each registration with the entry at the cursor
 * and steps on. Bind then attaches functions by index, and Call runs them. Entries and slots grow
 * together and share one index, so whatever changes a thunk must change it in both.
 */
#include "script/runtime/CNativeTable.h"

#include "core/Format.h"
#include "core/TraceLog.h"
#include "script/runtime/ScriptReports.h"

#include <algorithm>
#include <cctype>

namespace
{

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The casts are needed because std::tolower is undefined for a negative char other than
        // EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}

// The thunk, the group, the tag and the result flags take no part in the comparison.
bool SameRegistration(const CNativeEntry& a, const CNativeEntry& b)
{
    return a.className == b.className && a.name == b.name && a.parameters == b.parameters && a.result == b.result &&
           a.callKind == b.callKind && a.variableFlag == b.variableFlag && a.arity == b.arity;
}

} // namespace

std::string CNativeEntry::Describe() const
{
    return className + "." + name + "(" + parameters + ")";
}

CNativeTable& CNativeTable::Instance()
{
    static CNativeTable table;
    return table;
}

int32_t CNativeTable::Register(const CNativeEntry& entry)
{
    if (m_cursor < m_entries.size())
    {
        CNativeEntry& found = m_entries[m_cursor];
        if (!SameRegistration(found, entry))
        {
            // The cursor stays where it is, so the next registration is compared with this same
            // entry.
            TraceLog("Native table: registration %d is %s, the table holds %s\n", static_cast<int32_t>(m_cursor),
                     entry.Describe().c_str(), found.Describe().c_str());
            return -1;
        }
        return static_cast<int32_t>(m_cursor++);
    }
    // The copy starts unbound whatever the caller's entry carried, so a thunk gets in only through
    // Bind, which also fills the slot.
    m_entries.push_back(entry);
    m_entries.back().thunk = nullptr;
    m_entries.back().reported = false;
    // Arity 3 gives a frame of 4 + 4 * 3 = 16 bytes; a negative arity counts as 0 and gives 4.
    m_slots.push_back(
        {nullptr, 4 + 4 * static_cast<uint32_t>(std::max(entry.arity, 0)), entry.keepsResult, entry.returnsVoid});
    m_cursor = m_entries.size();
    return static_cast<int32_t>(m_entries.size() - 1);
}

void CNativeTable::SetTag(int32_t index)
{
    if (index >= 0 && index < GetCount())
    {
        m_entries[static_cast<size_t>(index)].tagFlag = 1;
    }
}

int32_t CNativeTable::Find(std::string_view className, std::string_view name, std::string_view parameters,
                           int32_t occurrence) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const CNativeEntry& entry = m_entries[i];
        // The countdown comes last in the condition, so only full matches use it up: with
        // occurrence 1 the first match lowers it to 0 and the second is returned.
        if (SameText(entry.className, className) && SameText(entry.name, name) &&
            SameText(entry.parameters, parameters) && occurrence-- == 0)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool CNativeTable::Bind(int32_t index, NativeThunk thunk, int32_t arity)
{
    if (index < 0 || index >= GetCount() || thunk == nullptr)
    {
        TraceLog("Native table: no native %d to bind\n", index);
        return false;
    }
    CNativeEntry& entry = m_entries[static_cast<size_t>(index)];
    if (entry.thunk != nullptr)
    {
        TraceLog("Native table: native %d (%s) is bound already\n", index, entry.Describe().c_str());
        return false;
    }
    if (entry.arity != arity)
    {
        TraceLog("Native table: native %d (%s) takes %d argument words, the function %d\n", index,
                 entry.Describe().c_str(), entry.arity, arity);
        return false;
    }
    // The entry serves Call and the slot serves readers of Slot, so both must get the thunk.
    entry.thunk = thunk;
    m_slots[static_cast<size_t>(index)].thunk = thunk;
    return true;
}

int32_t CNativeTable::GetBoundCount() const
{
    int32_t count = 0;
    for (const CNativeEntry& entry : m_entries)
    {
        count += entry.thunk != nullptr ? 1 : 0;
    }
    return count;
}

uint32_t CNativeTable::Call(const CNativeCall& call)
{
    if (call.index < 0 || call.index >= GetCount())
    {
        return 0;
    }
    CNativeEntry& entry = m_entries[static_cast<size_t>(call.index)];
    if (entry.thunk != nullptr)
    {
        return entry.thunk(call);
    }
    // The flag belongs to the entry, so a script calling an unbound native in a loop gets one
    // report, not one per call.
    if (!entry.reported)
    {
        entry.reported = true;
        const CStr text =
            StrFormat("native %d (%s.%s) is not built yet", call.index, entry.className.c_str(), entry.name.c_str());
        TraceLog("%s\n", text.c_str());
        ReportScriptText(("\n" + std::string(text.c_str())).c_str());
    }
    return 0;
}
