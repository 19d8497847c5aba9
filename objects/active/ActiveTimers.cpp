/*
 * Holds the one set of cycle counters for the active objects and enters their addresses in the
 * profiler's table under fixed names.
 */
#include "objects/active/ActiveTimers.h"

#include "core/CTimerTable.h"

ActiveTimers& GetActiveTimers()
{
    // Being static, the counters outlive start-up, so the registered pointers stay valid.
    static ActiveTimers timers;
    return timers;
}

void RegisterActiveTimers()
{
    ActiveTimers& t = GetActiveTimers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("CActive_Step", &t.step);
    table.Register("CActive_Step2", &t.sight);
    table.Register("CActive_Step3", &t.regeneration);
    table.Register("CActive_Step4", &t.items);
    table.Register("CBuilding_Step", &t.buildingStep);
    table.Register("CLookRoundEquipment_Step", &t.lookRound);
}
