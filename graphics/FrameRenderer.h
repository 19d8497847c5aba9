#pragma once

#include <cstdint>

namespace platform
{
class Window;
}
class CD3DMode;

// Graphics start once the window exists, and again at every change of display mode: the graphics set-up for the
// adapter entry of that index in the given mode (null: the entry's current mode). 1, or 0 on failure.
int32_t GraphInit(int32_t adapterIndex, platform::Window* window, CD3DMode* mode, int32_t flag);
// Releases the graphics at shut-down (the argument is the device release's keep-window flag).
void GraphDone(int32_t keepWindow);
// Draws one frame.
void GraphDrawFrame(int32_t flags);
// Draws an interface-only frame with the loading dialog over it (on 0: the loading frames end).
void GraphDrawLoadingFrame(int32_t on, const void* dialog, int32_t loading, int32_t overLayout);
// What the frame functions were asked to draw, counted (the loading screen's tests read it).
struct SFrameLog
{
    int32_t frames = 0;
    int32_t loadingFrames = 0;
    int32_t lastOn = 0;
};
SFrameLog& FrameLog();
// Advances the renderer's animation counters once per game tick.
void AdvanceAnimationCounters();
// Resets the renderer's transforms and light matrices.
void ResetFrameTransforms();
// Releases the terrain's cached textures.
void TerrainReleaseTextures();

// A video with its sound track, frame by frame: open (1 or 0), show frames until 0, close.
int32_t VideoOpen(const char* videoFile, const char* soundFile);
int32_t VideoShowFrame();
void VideoClose();
