#include "graphics/camera/CameraScreen.h"

CameraScreen GetCameraScreen()
{
    return {640.0f, 480.0f, 320.0f, -320.0f};
}

void SetDeviceViewport(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}
