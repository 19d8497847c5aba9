/*
 * Describes one native and registers it as it is constructed: the constructor turns the
 * description and the type names into a table entry, hands that to the program-wide native table
 * and keeps the index it gets back. SetTag uses that index later to mark the same entry.
 */
#include "script/runtime/CScriptNative.h"

#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptClass.h"

namespace
{
int32_t g_liveNatives = 0;
} // namespace

CScriptNative::CScriptNative(const Description& description, CScriptClass* result,
                             const CPtrArray<CScriptClass>& parameters)
    : m_name(description.name), m_result(result), m_callKind(description.callKind),
      m_variableFlag(description.variableFlag)
{
    ++g_liveNatives;
    CNativeEntry entry;
    entry.className = description.owner != nullptr ? description.owner->GetName().c_str() : "";
    entry.name = description.name;
    entry.callKind = description.callKind;
    entry.variableFlag = description.variableFlag;
    entry.group = description.group;
    if (m_result != nullptr)
    {
        m_result->AddRef();
        entry.result = m_result->GetName().c_str();
        for (CScriptClass* type : parameters)
        {
            type->AddRef();
            m_parameters.Add(type);
            // Types named A and B give "A,B".
            entry.parameters += (entry.parameters.empty() ? "" : ",") + std::string(type->GetName().c_str());
        }
    }
    // The stack words the native removes: its parameters, and the object in front of them for operations on an
    // object; the type operations take only the value or variable they act on.
    entry.arity = description.typeOperation ? 1 : m_parameters.GetSize() + (m_callKind == 0 ? 1 : 0);
    entry.keepsResult = entry.className == "ScriptRoot" && entry.name == "NoOp";
    entry.returnsVoid = m_result == nullptr || m_result->GetKind() == CScriptClass::KindVoid;
    // Comes last, because the entry has to be complete when the table receives it.
    m_index = CNativeTable::Instance().Register(entry);
}

CScriptNative::~CScriptNative()
{
    --g_liveNatives;
    if (m_result != nullptr)
    {
        m_result->Release();
    }
}

CScriptNative* CScriptNative::SetTag()
{
    m_tagFlag = 1;
    CNativeTable::Instance().SetTag(m_index);
    return this;
}

int32_t CScriptNative::GetLiveCount()
{
    return g_liveNatives;
}
