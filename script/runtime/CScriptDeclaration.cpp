/*
 * Holds a declaration's result and parameter types by reference and keeps a process-wide count of
 * the declarations alive.
 */
#include "script/runtime/CScriptDeclaration.h"

#include "script/runtime/CScriptClass.h"

namespace
{
int32_t g_liveDeclarations = 0;
} // namespace

CScriptDeclaration::CScriptDeclaration(const char* name, CScriptClass* result,
                                       std::initializer_list<CScriptClass*> parameters)
    : m_name(name), m_result(result)
{
    ++g_liveDeclarations;
    if (m_result != nullptr)
    {
        m_result->AddRef();
        for (CScriptClass* type : parameters)
        {
            type->AddRef();
            m_parameters.Add(type);
        }
    }
}

CScriptDeclaration::CScriptDeclaration(const char* name, CScriptClass* result,
                                       const CPtrArray<CScriptClass>& parameters)
    : CScriptDeclaration(name, result, {})
{
    // The delegated constructor was given an empty list, so each parameter is referenced and added
    // once, here; it has also counted the declaration.
    for (CScriptClass* type : parameters)
    {
        type->AddRef();
        m_parameters.Add(type);
    }
}

CScriptDeclaration::~CScriptDeclaration()
{
    --g_liveDeclarations;
    // A null result took no reference; those of the parameters are left to their array.
    if (m_result != nullptr)
    {
        m_result->Release();
    }
}

int32_t CScriptDeclaration::GetLiveCount()
{
    return g_liveDeclarations;
}
