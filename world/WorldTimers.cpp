/*
 * Keeps one shared set of cycle counters for the world's steps and gives the address of each to
 * the profiler's table under a short name.
 */
#include "world/WorldTimers.h"

#include "core/CTimerTable.h"

WorldTimers& GetWorldTimers()
{
    // Static storage keeps the registered addresses valid.
    static WorldTimers timers;
    return timers;
}

void RegisterWorldTimers()
{
    WorldTimers& t = GetWorldTimers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("CW1", &t.world1);
    table.Register("CAIW", &t.missionHost);
    table.Register("CW2", &t.world2);
    table.Register("CW3", &t.world3);
    table.Register("CW4", &t.world4);
    table.Register("CWFSR", &t.shortRoute);
    table.Register("CWT", &t.pathTest);
    table.Register("CANP", &t.animatedPassive);
    table.Register("CAP", &t.ambientFlight);
}
