#pragma once

#include <cstdint>

// What cameras read of the device's screen.
struct CameraScreen
{
    float width = 0.0f;
    float height = 0.0f;
    // The device's horizontal and vertical screen scales (half the screen width and its negative).
    float scaleX = 0.0f;
    float scaleY = 0.0f;
};

CameraScreen GetCameraScreen();
// Sets the device's viewport to a rectangle of the screen, depth 0 to 1.
void SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height);
