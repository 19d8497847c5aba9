/*
 * Passes the units' start-up, tick and shut-down calls on to the hook-point cache and the route
 * rations; the pass counters' start is only recorded.
 */
#include "objects/UnitGlobals.h"

#include "app/state/StubCalls.h"
#include "objects/units/HookPointCache.h"
#include "objects/units/RouteRations.h"

void InitUnitGlobals()
{
    RecordStubCall("InitUnitGlobals");
    HookPointCache::Clear();
}

void UnitTablesTick()
{
    RecordStubCall("UnitTablesTick");
    StepRouteRations();
}

void InitObjectPassCounters()
{
    RecordStubCall("InitObjectPassCounters");
}

void FreeUnitGlobals()
{
    HookPointCache::Free();
}
