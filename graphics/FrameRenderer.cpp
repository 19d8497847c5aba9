#include "graphics/FrameRenderer.h"

#include "graphics/CDebugScreen.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/Screenshots.h"
#include "graphics/setup/TextureCalibration.h"

int32_t GraphInit(int32_t adapterIndex, platform::Window* window, CD3DMode* mode, int32_t flag)
{
    if (GraphSetup(adapterIndex, window, mode, flag) == 0)
        return 0;
    // The first start reads the camera settings; a change of mode keeps them.
    if (mode == nullptr)
        CProjection::LoadSettings("Interface\\Camera.dat");
    // Textures whose only copy went with the old device are read again.
    TextureReloadFlagged();
    return 1;
}

void GraphDone(int32_t keepWindow)
{
    GraphRelease(keepWindow);
}

// Until the scene is drawn, a frame is the cleared back buffer with the debug screen, presented.
SFrameLog& FrameLog()
{
    static SFrameLog log;
    return log;
}

void GraphDrawLoadingFrame(int32_t on, const void* /*dialog*/, int32_t /*loading*/, int32_t /*overLayout*/)
{
    SFrameLog& log = FrameLog();
    ++log.loadingFrames;
    log.lastOn = on;
    if (on != 0)
        GraphDrawFrame(0);
}

void GraphDrawFrame(int32_t /*flags*/)
{
    ++FrameLog().frames;
    if (GraphDevice().deviceReady == 0 || GetGfxDevice() == nullptr)
        return;
    CalibrateTextureAdjust();
    if (CTextureManager* textures = CTextureManager::Current())
        textures->StartFrame();
    if (GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 255.0f, 1) == 0)
        return;
    DrawFrameStats();
    CDebugScreen::Draw();
    GraphDriver.GraphEndFrame(1);
    GraphDriver.GraphResetParticles();
    FrameDumpStep();
}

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
