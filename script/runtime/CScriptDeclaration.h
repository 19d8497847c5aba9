#pragma once

#include "core/ArrayTypes.h"
#include "core/CRefCounted.h"
#include "core/CStr.h"

#include <cstdint>
#include <initializer_list>

class CScriptClass;

// A command or event that a script class declares: result and parameter types; the code comes from each module's
// own tables. Commands and events are numbered through the class's ancestors, root first.
class CScriptDeclaration : public CRefCounted
{
public:
    // Holds a reference to each type.
    CScriptDeclaration(const char* name, CScriptClass* result, std::initializer_list<CScriptClass*> parameters);
    CScriptDeclaration(const char* name, CScriptClass* result, const CPtrArray<CScriptClass>& parameters);
    ~CScriptDeclaration() override;

    const CStr& GetName() const { return m_name; }
    CScriptClass* GetResult() const { return m_result; }
    int32_t GetParameterCount() const { return m_parameters.GetSize(); }
    CScriptClass* GetParameter(int32_t i) const { return m_parameters[i]; }

    // Declarations alive in the process, to check that a release frees them.
    static int32_t GetLiveCount();

private:
    CStr m_name;
    CScriptClass* m_result = nullptr;
    CReleaseArray<CScriptClass> m_parameters;
};

class CScriptCommandDecl : public CScriptDeclaration
{
public:
    using CScriptDeclaration::CScriptDeclaration;
};

class CScriptEventDecl : public CScriptDeclaration
{
public:
    using CScriptDeclaration::CScriptDeclaration;
};
