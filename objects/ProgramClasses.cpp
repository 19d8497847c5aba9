/*
 * Gives the class registry a one-entry table for the compiled-script class, whose own id is
 * checked against the shared id list at compile time.
 */
#include "objects/ProgramClasses.h"

#include "objects/CClassRegistry.h"
#include "objects/ClassIds.h"
#include "script/runtime/CCompiledScript.h"

#include <iterator>

static_assert(CCompiledScript::ClassId == ClassIds::CompiledScript);

void RegisterProgramClasses(CClassRegistry& registry)
{
    static const CClassInfo table[] = {
        CClassInfo::For<CCompiledScript>(ClassIds::CompiledScript),
    };
    registry.RegisterTable(table, static_cast<int32_t>(std::size(table)));
}
