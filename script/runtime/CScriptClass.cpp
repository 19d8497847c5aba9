/*
 * Builds up a script type from reference-counted lists of natives, commands and events, and finds
 * its members by position or number. A list is created by the first append, so a missing one
 * counts as empty. Command and event numbers run through the parent chain, root first, and a
 * lookup recurses towards the root until it reaches the class that owns the number.
 */
#include "script/runtime/CScriptClass.h"

#include "script/runtime/CScriptDeclaration.h"
#include "script/runtime/CScriptNative.h"

CScriptClass::CScriptClass(const char* name, CScriptClass* element)
    : m_kind(KindArray), m_name(name), m_element(element)
{
}

CScriptClass::~CScriptClass() = default;

CScriptClass* CScriptClass::SetParent(CScriptClass* parent)
{
    m_parent.Set(parent);
    return this;
}

CScriptList* CScriptClass::Append(CRefCountedPtr<CScriptList>& list, CRefCounted* element)
{
    if (list.Get() == nullptr)
    {
        list.Adopt(new CScriptList());
    }
    list->Add(element);
    return list.Get();
}

CScriptClass* CScriptClass::AddNative(CScriptNative* native)
{
    Append(m_natives, native);
    return this;
}

CScriptClass* CScriptClass::AddCommand(CScriptCommandDecl* command)
{
    Append(m_commands, command);
    return this;
}

CScriptClass* CScriptClass::AddEvent(CScriptEventDecl* event)
{
    Append(m_events, event);
    return this;
}

void CScriptClass::Clear()
{
    m_natives.Clear();
    m_events.Clear();
    m_commands.Clear();
    // The parent is cleared before the link is dropped, since the link is the way to reach it.
    // Other classes that share this parent find its lists emptied too.
    if (m_parent.Get() != nullptr)
    {
        m_parent->Clear();
        m_parent.Clear();
    }
}

int32_t CScriptClass::GetNativeCount() const
{
    return m_natives.Get() != nullptr ? m_natives->GetSize() : 0;
}

CScriptNative* CScriptClass::GetNative(int32_t position) const
{
    // Without a list the count is 0, so this test also guards the dereference below.
    if (position < 0 || position >= GetNativeCount())
    {
        return nullptr;
    }
    return static_cast<CScriptNative*>(m_natives->GetAt(position));
}

int32_t CScriptClass::GetOwnCommandCount() const
{
    return m_commands.Get() != nullptr ? m_commands->GetSize() : 0;
}

int32_t CScriptClass::GetOwnEventCount() const
{
    return m_events.Get() != nullptr ? m_events->GetSize() : 0;
}

// Counted anew on each call: a command added to an ancestor later shifts the numbers of this
// class's own commands.
int32_t CScriptClass::GetCommandCount() const
{
    return GetOwnCommandCount() + (m_parent.Get() != nullptr ? m_parent->GetCommandCount() : 0);
}

int32_t CScriptClass::GetEventCount() const
{
    return GetOwnEventCount() + (m_parent.Get() != nullptr ? m_parent->GetEventCount() : 0);
}

// With 3 inherited commands and 2 own ones, number 2 goes to the parent, number 4 is own position
// 1 and number 5 answers null.
CScriptCommandDecl* CScriptClass::GetCommand(int32_t number) const
{
    const int32_t inherited = m_parent.Get() != nullptr ? m_parent->GetCommandCount() : 0;
    if (number < 0 || number >= inherited + GetOwnCommandCount())
    {
        return nullptr;
    }
    if (number < inherited)
    {
        return m_parent->GetCommand(number);
    }
    return static_cast<CScriptCommandDecl*>(m_commands->GetAt(number - inherited));
}

CScriptEventDecl* CScriptClass::GetEvent(int32_t number) const
{
    const int32_t inherited = m_parent.Get() != nullptr ? m_parent->GetEventCount() : 0;
    if (number < 0 || number >= inherited + GetOwnEventCount())
    {
        return nullptr;
    }
    if (number < inherited)
    {
        return m_parent->GetEvent(number);
    }
    return static_cast<CScriptEventDecl*>(m_events->GetAt(number - inherited));
}
