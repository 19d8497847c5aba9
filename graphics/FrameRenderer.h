#pragma once

#include <cstdint>

namespace platform
{
class Window;
}
struct CDisplayMode;

// Graphics start-up once the window exists: the device of that index in the window, in the given mode (null: the
// device's stored mode). 1, or 0 on failure.
int32_t GraphInit(int32_t deviceIndex, platform::Window* window, const CDisplayMode* mode, int32_t extra);
// Releases what GraphInit set up: 0 at shut-down, 1 for a mode change.
void GraphDone(int32_t forModeChange);
// Draws one frame.
void GraphDrawFrame(int32_t flags);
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
