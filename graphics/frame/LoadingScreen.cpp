// The loading screen, the screenshot and the screen grab of the frame module.
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameState.h"
#include "graphics/setup/Screenshots.h"

namespace
{

constexpr uint32_t LoadingClearsFlag = 0x80000;

} // namespace

void GraphSetLoadingScreen(int32_t on, CIfDialog* dialog, int32_t closeInterface, int32_t clearInterfaceFlag)
{
    FrameState& frame = Frame();
    FrameSwitches& switches = GetFrameSwitches();
    if (on == 0)
    {
        switches.cursor3d = 1;
        frame.interfaceOnly = 0;
        return;
    }
    const GraphicsHooks& hooks = GetGraphicsHooks();
    switches.cursor3d = 0;
    if (frame.interfaceOnly == 0)
    {
        // Two frames of the game without the cursor and with the world standing still, under the loading dialog.
        frame.worldAnimating = 0;
        GraphDrawFrame(1);
        GraphDrawFrame(1);
    }
    if (closeInterface != 0)
        hooks.destroyGameInterface(0);
    if (clearInterfaceFlag != 0)
        hooks.clearInterfaceFlags(LoadingClearsFlag);
    frame.interfaceOnly = 1;
    if (dialog != nullptr)
        hooks.openDialog(dialog, 1, 0);
    GraphDrawFrame(0);
}

void GraphTakeScreenshot()
{
    TakeScreenshot();
}

int32_t GraphGrabScreen(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* pixels)
{
    GraphDriver.GraphGrabScreenRect(x0, y0, x1, y1, pixels);
    return 0;
}
