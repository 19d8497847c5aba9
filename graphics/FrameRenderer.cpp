#include "graphics/FrameRenderer.h"

void AdvanceAnimationCounters() {}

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
