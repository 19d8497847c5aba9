#pragma once

#include <cstdint>

// Processor cycles of the units: the scripted object's step and its parts, the script calls, and the unit state
// machine's sub-steps.
struct UnitTimers
{
    uint64_t step = 0;
    uint64_t activeStep = 0;
    uint64_t stateStep = 0;
    uint64_t scripts = 0;
    uint64_t subState = 0;
    uint64_t subStateMoving = 0;
    uint64_t subStateAttack = 0;
    uint64_t fireMissile = 0;
    // Role-playing character records: unpacking and packing.
    uint64_t rpgChangingData = 0;
    uint64_t rpgChangedData = 0;
};

UnitTimers& GetUnitTimers();
// Enters the units' timers in the profiler's table (start-up).
void RegisterUnitTimers();
