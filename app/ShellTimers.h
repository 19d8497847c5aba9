#pragma once

#include <cstdint>

// The profiling timers of the main loop and the game-logic thread.
struct ShellTimers
{
    uint64_t gameInterface = 0;        // "CGameInterface": the interface step
    uint64_t projection = 0;           // "CProjection": camera steps and animation counters
    uint64_t gameRenderer = 0;         // "CGameRenderer": drawing the frame
    uint64_t netBaseInterfaceStep = 0; // "NetBaseInterfaceStep": the main loop's network step
    uint64_t netBaseGameStep = 0;      // "NetBaseGameStep": the game thread's network step
    uint64_t gameSound = 0;            // "CGameSound": the game sound step
    uint64_t game = 0;                 // "CGame": the game step
};

ShellTimers& GetShellTimers();
// Enters the timers into the profiler table; the start-up's registration list calls it once.
void RegisterShellTimers();
