/*
 * Enters CW in the passed class registry under the id ClassIds::W.
 */
#include "world/WorldClasses.h"

#include "objects/CClassRegistry.h"
#include "objects/ClassIds.h"
#include "world/CW.h"

void RegisterWorldClasses(CClassRegistry& registry)
{
    registry.Register(CClassInfo::For<CW>(ClassIds::W));
}
