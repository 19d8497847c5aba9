/*
 * Gives two of the renderer's functions empty bodies, so calling them changes nothing.
 */
#include "graphics/FrameRenderer.h"

void AdvanceAnimationCounters() {}

void TerrainReleaseTextures() {}
