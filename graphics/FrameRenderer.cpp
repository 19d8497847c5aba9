#include "graphics/FrameRenderer.h"

int32_t GraphInit(int32_t /*deviceIndex*/, platform::Window* window, const CDisplayMode* /*mode*/, int32_t /*extra*/)
{
    return window != nullptr ? 1 : 0;
}

void GraphDone(int32_t /*forModeChange*/) {}

void GraphDrawFrame(int32_t /*flags*/) {}

void AdvanceAnimationCounters() {}

void ResetFrameTransforms() {}

void TerrainReleaseTextures() {}

int32_t VideoOpen(const char* /*videoFile*/, const char* /*soundFile*/)
{
    return 0;
}

int32_t VideoShowFrame()
{
    return 0;
}

void VideoClose() {}
