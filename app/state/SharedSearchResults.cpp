/*
 * Empties the process-wide results of unit, active-object, build, builder and harvester searches
 * in one call, each through its owner's own reset.
 */
#include "app/state/SharedSearchResults.h"

#include "objects/CActive.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "script/natives/GameObjectNatives.h"

void ClearSharedSearchResults()
{
    ClearUnitSearchRegisters();
    CActive::ClearFound();
    CBuildWorker::ResetWorkPoint();
    CBuilder::ResetWorkCellResult();
    CHarvester::ResetFoundCell();
}
