#include "objects/UnitGlobals.h"

#include "app/state/StubCalls.h"

void InitUnitGlobals()
{
    RecordStubCall("InitUnitGlobals");
}

void UnitTablesTick()
{
    RecordStubCall("UnitTablesTick");
}

void InitObjectPassCounters()
{
    RecordStubCall("InitObjectPassCounters");
}
