#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>

// Bounds how many frames the device may queue ahead of the program: each presented frame marks a fence in a ring,
// then waits for the fence of the frame a ring's length back.
inline constexpr int32_t MouseLagSlots = 8;

struct MouseLagState
{
    int32_t enabled = 0;
    // -1 automatic (from the frame rate), else 0..7.
    int32_t ringSetting = -1;
    int32_t ringSize = 2;
    int32_t ringIndex = 0;
    int32_t countdown = 0;
    bool slotsCreated = false;
    platform::GfxId fences[MouseLagSlots] = {};
};

MouseLagState& MouseLag();

void GraphSetReduceMouseLag(int32_t on);
int32_t GraphGetReduceMouseLag();
// The console's ring-size setting: clamped to -1..7.
void GraphSetMouseLagFrames(int32_t frames);
// The automatic ring size for a frame rate: 2 + clamp((int(rate) - 20) / 10, 0, 6).
int32_t MouseLagRingSizeFor(float frameRate);
// Runs before a frame is presented.
void GraphReduceMouseLag();
// The ring's slots, made with the other auxiliary resources at the default-state set-up.
void GraphCreateAuxTargets();
void GraphReleaseAuxTargets();
