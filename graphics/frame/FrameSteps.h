#pragma once

#include <cstdint>

struct CViewRect;

// The steps of a frame, shared by the files of the frame renderer.

// The whole screen as a rectangle.
CViewRect WholeScreen();
// Makes the whole screen the projection's rectangle and recomputes the view matrices of the current camera.
void SetWholeScreen();
void UpdateViewMatrices();
// The current view has a camera on a world that exists.
bool CurrentViewHasWorld();
// A colour of the level (0..1) in the device's scale, kept within 0..255.
float ScaledColor(float value);
// The fog colour of the time of day in the colour word of rectangles (0xAABBGGRR), or black when the effective
// fog is not white.
uint32_t FogClearColor();

// Draws every active view, the current one last.
void DrawViews(int32_t currentView);
// Measures the frame and adapts the draw distance; cycles is the frame's length in processor cycles.
void FrameTimeStep(uint64_t cycles);
