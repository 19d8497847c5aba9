/*
 * Enters CAIW in the class registry under its class id, ClassIds::AIW.
 */
#include "script/mission/MissionClasses.h"

#include "objects/CClassRegistry.h"
#include "objects/ClassIds.h"
#include "script/mission/CAIW.h"

void RegisterMissionClasses(CClassRegistry& registry)
{
    registry.Register(CClassInfo::For<CAIW>(ClassIds::AIW));
}
