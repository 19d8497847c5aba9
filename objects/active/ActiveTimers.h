#pragma once

#include <cstdint>

// Processor cycles of the active objects' step: the whole step, the sight pass, regeneration and the items' steps.
struct ActiveTimers
{
    uint64_t step = 0;
    uint64_t sight = 0;
    uint64_t regeneration = 0;
    uint64_t items = 0;
    // The whole step of a building.
    uint64_t buildingStep = 0;
    // The aura items' steps (their look round included).
    uint64_t lookRound = 0;
};

ActiveTimers& GetActiveTimers();
// Enters the timers in the profiler's table (start-up).
void RegisterActiveTimers();
