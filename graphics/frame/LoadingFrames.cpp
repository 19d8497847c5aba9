// The frames the loading screen draws while the main loop waits.
#include "graphics/FrameRenderer.h"

SFrameLog& FrameLog()
{
    static SFrameLog log;
    return log;
}

void GraphDrawLoadingFrame(int32_t on, CIfDialog* dialog, int32_t loading, int32_t overLayout)
{
    SFrameLog& log = FrameLog();
    ++log.loadingFrames;
    log.lastOn = on;
    GraphSetLoadingScreen(on, dialog, loading, overLayout);
}

void GraphDrawLoadingUpdate()
{
    ++FrameLog().frames;
    GraphDrawFrame(0);
}
