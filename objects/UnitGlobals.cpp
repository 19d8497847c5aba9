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

void BuildCircleTables()
{
    RecordStubCall("BuildCircleTables");
}

void InitObjectPassCounters()
{
    RecordStubCall("InitObjectPassCounters");
}
