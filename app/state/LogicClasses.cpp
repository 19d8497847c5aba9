/*
 * Fills a class registry by letting each folder register its own classes and adding the compiled
 * script class directly; the guarded entry point delegates to the unguarded one, which does not
 * look at the count itself.
 */
#include "app/state/LogicClasses.h"

#include "ai/AIClasses.h"
#include "objects/CClassRegistry.h"
#include "objects/ObjectClasses.h"
#include "players/PlayerClasses.h"
#include "script/mission/MissionClasses.h"
#include "script/runtime/CCompiledScript.h"
#include "world/WorldClasses.h"

void RegisterLogicClasses(CClassRegistry& registry)
{
    if (registry.GetCount() == 0)
        AddLogicClasses(registry);
}

void AddLogicClasses(CClassRegistry& registry)
{
    RegisterObjectClasses(registry);
    RegisterPlayerClasses(registry);
    RegisterWorldClasses(registry);
    RegisterAIClasses(registry);
    RegisterMissionClasses(registry);
    // The script runtime lies below the tier and knows no registry.
    registry.Register(CClassInfo::For<CCompiledScript>(CCompiledScript::ClassId));
}
