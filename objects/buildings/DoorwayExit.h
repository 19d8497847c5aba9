#pragma once

class CBuilding;

// The unit ready in the doorway is sent out to the exit point: the doorway goes to its leaving state and the trace
// line (building, unit or -1, side, tick) is written with the caller's format.
void SendUnitOutOfDoorway(CBuilding& building, const char* traceFormat);
