/*
 * Copies the device's screen size and scales into a small value for cameras, taken anew at each
 * call, and sets the viewport, which does nothing while no device exists.
 */
#include "graphics/camera/CameraScreen.h"

#include "graphics/device/GraphDevice.h"

CameraScreen GetCameraScreen()
{
    const GraphDeviceState& device = GraphDevice();
    CameraScreen screen;
    screen.width = static_cast<float>(device.screenWidth);
    screen.height = static_cast<float>(device.screenHeight);
    screen.scaleX = device.screenScaleX;
    screen.scaleY = device.screenScaleY;
    return screen;
}

void SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (platform::GfxDevice* device = GetGfxDevice())
        device->SetViewport({x, y, width, height, 0.0f, 1.0f});
}
