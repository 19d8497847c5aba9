#include "objects/UnitGlobals.h"

#include "app/state/StubCalls.h"
#include "objects/units/HookPointCache.h"

void InitUnitGlobals()
{
    RecordStubCall("InitUnitGlobals");
    HookPointCache::Clear();
}

void UnitTablesTick()
{
    RecordStubCall("UnitTablesTick");
}

void InitObjectPassCounters()
{
    RecordStubCall("InitObjectPassCounters");
}

void FreeUnitGlobals()
{
    HookPointCache::Free();
}
