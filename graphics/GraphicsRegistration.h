#pragma once

#include <cstdint>

// The registration lists of the graphics subsystem, run by the static start-up.
void RegisterGraphicsConsoleEntries();
// rendererTimer: the main loop's timer around the frame, the parent of the renderer's selection-frame timer.
void RegisterGraphicsTimers(uint64_t* rendererTimer = nullptr);
