#include "graphics/frame/FrameOverlays.h"

void GraphStepEffects() {}

void GraphDrawLensFlare(const CLensFlare& /*flare*/) {}

void ShowPerformanceReport() {}

void GraphDrawCursor(CRefObject* /*picked*/) {}

void GraphDrawLogos() {}

void GraphDrawWhiteMouse() {}

void GraphDrawTexelTest() {}

void ReleaseOverlayResources() {}
