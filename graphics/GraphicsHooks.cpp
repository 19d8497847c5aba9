#include "graphics/GraphicsHooks.h"

namespace
{

int32_t SizeNothing(int32_t /*width*/, int32_t /*height*/)
{
    return 1;
}

int32_t DoNothing()
{
    return 1;
}

void MoveNothing(int32_t /*x*/, int32_t /*y*/) {}

void DispatchNothing() {}

uint32_t NoFlags()
{
    return 0;
}

void ShowNothing(int32_t /*view*/, int32_t /*surface*/) {}

void CaptureNothing(int32_t /*on*/) {}

int32_t NoLoadingScreen()
{
    return 0;
}

GraphicsHooks WithDefaults(GraphicsHooks hooks)
{
    if (hooks.setMainWindowClientSize == nullptr)
        hooks.setMainWindowClientSize = &SizeNothing;
    if (hooks.removeMainWindowCaption == nullptr)
        hooks.removeMainWindowCaption = &DoNothing;
    if (hooks.restoreMainWindowFrame == nullptr)
        hooks.restoreMainWindowFrame = &DoNothing;
    if (hooks.moveMainWindow == nullptr)
        hooks.moveMainWindow = &MoveNothing;
    if (hooks.dispatchWindowMessages == nullptr)
        hooks.dispatchWindowMessages = &DispatchNothing;
    if (hooks.interfaceFlags == nullptr)
        hooks.interfaceFlags = &NoFlags;
    if (hooks.showWorldLevel == nullptr)
        hooks.showWorldLevel = &ShowNothing;
    if (hooks.setCaptureMode == nullptr)
        hooks.setCaptureMode = &CaptureNothing;
    if (hooks.isLoadingScreenShown == nullptr)
        hooks.isLoadingScreenShown = &NoLoadingScreen;
    return hooks;
}

GraphicsHooks& Installed()
{
    static GraphicsHooks hooks = WithDefaults({});
    return hooks;
}

} // namespace

const GraphicsHooks& GetGraphicsHooks()
{
    return Installed();
}

void SetGraphicsHooks(const GraphicsHooks& hooks)
{
    Installed() = WithDefaults(hooks);
}
