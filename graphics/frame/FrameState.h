#pragma once

#include <cstdint>

class CRefObject;

// The frame's mouse point when the frame start found no mouse.
constexpr float NoMousePoint = -10000.0f;

// The frame renderer's own state, kept for the whole run.
struct FrameState
{
    // Set while the loading screen is up: frames draw only the interface.
    int32_t interfaceOnly = 0;
    // 1 while the game is not paused; rain and snow stop advancing at 0.
    int32_t worldAnimating = 1;
    // One more per game frame.
    uint32_t frameNumber = 0;
    // One more before every begun frame and before every view (textures and the day cycle count it).
    uint32_t renderPass = 0;

    // The worst frame rate of the current 300 ms window and the tick count at which the window started.
    float worstFrameRate = 1000000.0f;
    uint32_t windowStart = 0;
    // The last four frame times in seconds.
    float frameTimes[4] = {};
    int32_t frameTimeWrite = 0;
    int32_t frameTimeRead = 0;

    // The largest shake strength asked for during the frame; it shakes the cameras from the next frame on.
    int32_t shakeRequest = 0;

    // The frame's mouse point in pixels (y counted as the projection counts it; both NoMousePoint when there is none)
    // and whether it lies over the view being drawn.
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    int32_t mouseOverView = 0;
    // The object picked in the frame (the frame holds a reference until its end; the camera module then keeps it as
    // the object under the cursor).
    CRefObject* picked = nullptr;
    // The depth at which the object was picked; terrain nearer than it hides the pick.
    float pickDepth = 0.0f;
};

// Switches of the frame, set from the console.
struct FrameSwitches
{
    // The dynamic-object ranges, the static objects, the previews and the selection effects are drawn.
    int32_t objects = 1;
    // The cursor pass runs; the loading screen turns it off and back on.
    int32_t cursor3d = 1;
    // Both must be on for the queued shadow decals to be drawn.
    int32_t shadowDecals = 1;
    int32_t shadowDecalsSecond = 1;
    // The placement previews and the command-selection effects are drawn.
    int32_t previewsAndSelection = 1;
    // The interface layer and the desktop's windows are not drawn.
    int32_t hideInterface = 0;
    // A translucent coloured rectangle over each view.
    int32_t viewFrames = 0;
    // This many 64 x 64 textures are made, selected and released every frame.
    int32_t textureStress = 0;
};

FrameState& Frame();
FrameSwitches& GetFrameSwitches();
// Back to the start-up state (tests); releases the held objects.
void ResetFrameState();
// The render-pass counter, which textures record as their last use.
uint32_t FrameNumber();
