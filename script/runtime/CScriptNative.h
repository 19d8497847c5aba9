#pragma once

#include "core/ArrayTypes.h"
#include "core/CRefCounted.h"
#include "core/CStr.h"

#include <cstdint>

class CScriptClass;

// The descriptor of one native: constructing it enters the native in the global native table, and the place it
// gets there is the index by which compiled modules call it.
class CScriptNative : public CRefCounted
{
public:
    struct Description
    {
        CScriptClass* owner = nullptr; // the class whose list takes the native
        const char* name = "";
        int32_t callKind = 0;       // 0: the object first, then the parameters; 1: the parameters only
        int32_t variableFlag = 0;   // 1: the first argument is an array variable's address
        bool typeOperation = false; // release, reference or serialise a value: one argument word, whatever the kind
        const char* group = "";
    };

    // Holds a reference to the result and to each parameter type.
    CScriptNative(const Description& description, CScriptClass* result, const CPtrArray<CScriptClass>& parameters);
    ~CScriptNative() override;

    CScriptNative* SetTag();

    const CStr& GetName() const { return m_name; }
    CScriptClass* GetResult() const { return m_result; }
    int32_t GetParameterCount() const { return m_parameters.GetSize(); }
    CScriptClass* GetParameter(int32_t i) const { return m_parameters[i]; }
    // The native's place in the native table; -1 when its registration did not match the table.
    int32_t GetIndex() const { return m_index; }
    int32_t GetCallKind() const { return m_callKind; }
    int32_t GetVariableFlag() const { return m_variableFlag; }
    int32_t GetTagFlag() const { return m_tagFlag; }

    // Descriptors alive in the process, to check that a release frees them.
    static int32_t GetLiveCount();

private:
    CStr m_name;
    CScriptClass* m_result = nullptr;
    CReleaseArray<CScriptClass> m_parameters;
    int32_t m_index = -1;
    int32_t m_callKind = 0;
    int32_t m_variableFlag = 0;
    int32_t m_tagFlag = 0;
};
