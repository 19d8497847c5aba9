#pragma once

#include "graphics/camera/CView.h"

#include <cstdint>

class CTexture;

// What the interface draws over the game views before the desktop's windows: the talk borders, else the compass.
// Main thread, called by the frame renderer.
void DrawGameInterface();

// How far the talk borders are in (0..1) at an interface tick, and whether they show at all: they show while in
// (once their delay has passed) and while sliding out.
struct TalkBorderState
{
    bool shown = false;
    float factor = 0.0f;
    // The slide-out has finished: the start stamp is cleared when they are next drawn.
    bool finished = false;
};
TalkBorderState TalkBorders(uint32_t tick);
// The part of the screen the talk borders leave free (the whole screen without borders).
CViewRect GetTalkArea();

// The compass texture (the interface takes the caller's reference; null releases it) and its square on the screen
// (empty: the square of a sixteenth of the screen width at the main view's top right corner).
void SetCompassTexture(CTexture* texture);
CTexture* GetCompassTexture();
void SetCompassBox(const CViewRect& box);
CViewRect GetCompassBox();
