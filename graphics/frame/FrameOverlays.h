#pragma once

#include <cstdint>

class CLensFlare;
class CRefObject;

// The screen layers and effects drawn after the views. Until they are built they draw nothing.

// One lens flare of the level's sun, outside the front end: its elements as squares on the line from the screen
// centre through the projected sun, each with its texture frame and blending.
void GraphDrawLensFlare(const CLensFlare& flare);
struct Vec4;
// The projected sun (a point after the view-projection matrix) as an offset from the screen centre in pixels, y
// downwards; false when it lies behind the eye or beyond the far plane (nothing is drawn then).
bool LensFlareSunOffset(const Vec4& sun, float width, float height, float& x, float& y);
// The squares of a flare's elements on a screen of width x height, in element order, each centred on the screen
// centre plus the sun's offset times the element's place, with a side of its size x 32 pixels. The first element
// wholly off the screen ends the flare: it and every later element are left out. Answers the squares written.
struct LensFlareSquare
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};
int32_t LensFlareSquares(const CLensFlare& flare, float sunX, float sunY, float width, float height,
                         LensFlareSquare* squares);
// The watched timers, memory and frame statistics on the debug screen.
void ShowPerformanceReport();
// The cursor pass: the shape the interface asks for (below 80 its own; otherwise the map's shape for the picked
// object and cell), the selection frame, then, unless the interface hides the cursor, the shape's bytes in turn
// (low byte, second byte above 255, the third when set, the fourth as a one-shot click animation), or the pan pair.
void GraphDrawCursor(CRefObject* picked);
// One shape of the cursor sheet at a point: its image's animation frame for the interface tick, placed by its hot
// spot, as a quad of the cursor's size in front of the views. A shape beyond the sheet's images draws shape 0. A
// shape that has a click effect draws the effect at the point instead and keeps it running for 20 interface ticks.
void GraphDrawCursorImage(float x, float y, float width, float height, int32_t shape);
// With oneShot the frames count from the local player's last click instead: the animation runs once (loop kind 0:
// frames 0 to 3; other kinds 0 1 2 3 2 1 0) and, when it has run, nothing is drawn and the player drops the click.
void GraphDrawCursorImage(float x, float y, float width, float height, int32_t shape, int32_t oneShot);
// A shape's lower-right quarter at the anchor and its animated frame at the point (loop kind 0: frames 0 1 2; other
// kinds 0 1 2 1).
void GraphDrawCursorPair(float anchorX, float anchorY, float x, float y, float width, float height, int32_t shape);
// The frame of a one-shot animation at an age in interface ticks (-1: it has run), and of a cursor pair's moving
// part at a tick.
int32_t CursorOneShotFrame(uint32_t age, uint32_t period, uint32_t loopKind);
int32_t CursorPairFrame(uint32_t tick, uint32_t period, uint32_t loopKind);
// The cursor's console values: a size in pixels (0: from the screen), a shape that replaces the interface's (-1:
// none).
struct CursorOverlaySettings
{
    float size = 0.0f;
    int32_t shape = -1;
    // The magnifier's factor: 0 off, 1 to 4 (larger values count as 4).
    int32_t magnifier = 0;
};
CursorOverlaySettings& GetCursorOverlaySettings();
// The frame of a cursor image's 2 x 2 grid at an interface tick: a frame shows for `period` ticks (0 taken as 1);
// loop kind 0 runs 0 1 2 3, any other 0 1 2 3 2 1.
int32_t CursorAnimationFrame(uint32_t tick, uint32_t period, uint32_t loopKind);
// Where a cursor image goes: left and top at the point less the hot spot (in 1/32 of the cursor's width and
// height), rounded to whole pixels, and the texture coordinates of the frame's quarter, one texel in from its edges.
struct CursorQuad
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float u0 = 0.0f;
    float u1 = 0.0f;
    float v0 = 0.0f;
    float v1 = 0.0f;
};
CursorQuad CursorImageQuad(float x, float y, float width, float height, int32_t hotSpotX, int32_t hotSpotY,
                           int32_t frame);
void GraphDrawLogos();
void GraphDrawWhiteMouse();
// The console's picture, texture view, texel-alignment test and frame grid.
void GraphDrawTexelTest();
// The magnifier: the 32 x 32 screen pixels at the point (kept inside the screen) drawn `factor` times enlarged
// from 200, 100, and the same one row lower from 400, 100. The grabbed rectangles' top-left corners are returned
// for the caller's checks.
struct MagnifierGrab
{
    int32_t x = 0;
    int32_t y = 0;
};
int32_t GraphDrawMagnifier(int32_t factor, float x, float y, MagnifierGrab grabs[2]);
// Replaces the cursor sheet with the named texture: 1 when it loaded, else 0 and the sheet stays.
int32_t GraphSetCursorTexture(const char* name);
// Releases the textures of the overlays and the frame's object lists (full graphics release).
void ReleaseOverlayResources();
