#pragma once

#include <cstdint>

// The camera system: cameras of the views and their per-frame and per-tick steps.
class CProjection
{
public:
    // The per-frame camera step (main loop).
    static void Step();
    // The per-tick camera step (game thread).
    static void TickCameras();
    // Told of every game-state change; cameras step only below state 4.
    static void SetGameState(int32_t state);
    // Drops the one object reference the camera system keeps (shut-down).
    static void ReleaseObjectReference();
};

// Resets the camera system's working state.
void ResetProjection();
