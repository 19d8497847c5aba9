/*
 * Owns the single set of unit timers and gives the profiler's table their addresses.
 */
#include "objects/units/UnitTimers.h"

#include "core/CTimerTable.h"

UnitTimers& GetUnitTimers()
{
    // Built at the first call and kept at one address, which the registered pointers rely on.
    static UnitTimers timers;
    return timers;
}

void RegisterUnitTimers()
{
    UnitTimers& t = GetUnitTimers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("CScriptedActive_Step", &t.step);
    // The numbered names do not follow the fields: Step3 is activeStep, Step2 is stateStep.
    table.Register("CScriptedActive_Step3", &t.activeStep);
    table.Register("CScriptedActive_Step2", &t.stateStep);
    table.Register("CScriptedActive_Scripts", &t.scripts);
    table.Register("CMoveable_ExecuteSubState", &t.subState);
    table.Register("CMoveable_ExecuteSubState_Moving", &t.subStateMoving);
    table.Register("CMoveable_ExecuteSubState_Attack", &t.subStateAttack);
    table.Register("CMoveable_ExecuteSubState_Attack_FireMissile", &t.fireMissile);
    table.Register("CRPG_ChangingData", &t.rpgChangingData);
    table.Register("CRPG_ChangedData", &t.rpgChangedData);
}
