#pragma once

#include "core/CMemoryStream.h"
#include "core/CStr.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"

#include <cstdint>
#include <string>

namespace testsupport
{

// A module assembled from its text, written and read back as a module file is, and entered in no table; null, with
// the problem told, when it does not assemble or load. Named natives need the script classes registered.
inline CCompiledScript* ModuleFromText(const std::string& text, CStr* problem = nullptr)
{
    CCompiledScriptBody body;
    CStr why;
    if (!CKasAssembler().Assemble(text, "test", body, &why))
    {
        if (problem != nullptr)
        {
            *problem = "the module does not assemble: ";
            *problem += why;
        }
        return nullptr;
    }
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        body.WriteBody(stream);
        stream.Close();
    }
    CCompiledScript* module = nullptr;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        module = CCompiledScript::ReadModule(stream, &why);
    }
    delete[] block;
    if (module == nullptr && problem != nullptr)
    {
        *problem = "the module does not load: ";
        *problem += why;
    }
    return module;
}

} // namespace testsupport
