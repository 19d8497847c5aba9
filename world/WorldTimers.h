#pragma once

#include <cstdint>

// Processor cycles of the world's steps: the world tick's parts and the mission script host.
struct WorldTimers
{
    uint64_t world1 = 0;
    uint64_t missionHost = 0;
    uint64_t world2 = 0;
    uint64_t world3 = 0;
    uint64_t world4 = 0;
    uint64_t shortRoute = 0;
    // The developers' path test of the console.
    uint64_t pathTest = 0;
    // The step of animated scenery and the flight of ambient flyers.
    uint64_t animatedPassive = 0;
    uint64_t ambientFlight = 0;
};

WorldTimers& GetWorldTimers();
// Enters the world's timers in the profiler's table (start-up).
void RegisterWorldTimers();
