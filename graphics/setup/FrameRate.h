#pragma once

#include <cstdint>

// The frame rate the frame-rate overlay measures and publishes (20.0 until measured); rain, snow and the mouse-lag
// ring read it.
float& PublishedFrameRate();

// The frame-rate and memory overlay: 20 frames of processor cycle counts, the frame rate over them, and three lines
// of figures on the debug screen.
struct FrameStatsState
{
    static constexpr int32_t HistorySize = 20;
    uint64_t history[HistorySize] = {};
    // The slot the next frame goes to and the oldest frame's slot.
    int32_t next = 0;
    int32_t oldest = 0;
    // The debug screen column of the overlay lines.
    int32_t column = 3;
};
FrameStatsState& FrameStats();
// Empties the history (every graphics set-up).
void ClearFrameHistory();
// Once per drawn frame: records the frame, publishes the frame rate, prints the overlay lines (not on the first
// frame after a set-up) and resets the frame's draw counters.
void DrawFrameStats();
void RegisterFrameStatsConsoleEntries();
