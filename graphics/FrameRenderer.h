#pragma once

#include <cstdint>

namespace platform
{
class Window;
}
class CD3DMode;
class CIfDialog;

// Graphics start once the window exists, and again at every change of display mode: the graphics set-up for the
// adapter entry of that index in the given mode (null: the entry's current mode, the first start, which also loads
// what the frame keeps). 1, or 0 when the device cannot be started.
int32_t GraphInit(int32_t adapterIndex, platform::Window* window, CD3DMode* mode, int32_t flag);
// Releases the graphics: everything at shut-down (partial 0), or what lives on the device before a change of
// display mode (partial 1).
void GraphDone(int32_t partial);
// Draws one frame: the views of the game, the interface, the overlays, present. keepPauseState 1 leaves the
// world's animation as it is instead of following the game's pause.
void GraphDrawFrame(int32_t keepPauseState);
// Starts (on 1: two frames of the game first, then the loading dialog opened modal) or ends the loading screen,
// during which frames draw only the interface; closeInterface closes the in-game interface, clearInterfaceFlag
// clears bit 19 of the interface flags.
void GraphSetLoadingScreen(int32_t on, CIfDialog* dialog, int32_t closeInterface, int32_t clearInterfaceFlag);
// The loading screen's frames: the first one starts the loading screen with its dialog (GraphSetLoadingScreen; the
// loading flag closes the in-game interface, the over-layout flag clears the interface flag), on 0 ends it; the
// later ones are ordinary frames. Both are counted in the frame log, which the loading screen's tests read.
void GraphDrawLoadingFrame(int32_t on, CIfDialog* dialog, int32_t loading, int32_t overLayout);
void GraphDrawLoadingUpdate();
struct SFrameLog
{
    int32_t frames = 0;
    int32_t loadingFrames = 0;
    int32_t lastOn = 0;
};
SFrameLog& FrameLog();
// Saves a screenshot under the first free name.
void GraphTakeScreenshot();
// Reads a rectangle of the screen; 0.
int32_t GraphGrabScreen(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* pixels);
// Advances the renderer's animation counters once per game tick.
void AdvanceAnimationCounters();
// Releases the terrain's cached textures.
void TerrainReleaseTextures();

// A video with its sound track, frame by frame: open (1 or 0; a video that does not open leaves no music playing),
// show frames until 0 (the end of the video), close (the decoder and the music go, the texture stays).
int32_t VideoOpen(const char* videoFile, const char* soundFile);
int32_t VideoShowFrame();
void VideoClose();
