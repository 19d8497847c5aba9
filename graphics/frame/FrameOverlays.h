#pragma once

class CLensFlare;
class CRefObject;

// The screen layers and effects drawn after the views. Until they are built they draw nothing.

// Steps the click, global and preview effects once per interface tick.
void GraphStepEffects();
void GraphDrawLensFlare(const CLensFlare& flare);
// The watched timers, memory and frame statistics on the debug screen.
void ShowPerformanceReport();
// The cursor, its click effects and the selection frame, with the picked object.
void GraphDrawCursor(CRefObject* picked);
void GraphDrawLogos();
void GraphDrawWhiteMouse();
// The console's picture, texture view, texel-alignment test and frame grid.
void GraphDrawTexelTest();
// Releases the textures of the overlays and the frame's object lists (full graphics release).
void ReleaseOverlayResources();
