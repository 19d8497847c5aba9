#include "graphics/camera/CViewStateHooks.h"

#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraScreen.h"

int32_t CViewStateHooks::GetCurrentView()
{
    return CProjection::GetCurrentViewIndex();
}

bool CViewStateHooks::GetCameraView(int32_t view, CCameraView& camera)
{
    const CCamera* c = CProjection::GetViewCamera(view);
    if (c == nullptr)
        return false;
    camera.world = c->world;
    camera.x = c->x;
    camera.y = c->y;
    camera.distance = c->distance;
    camera.angleX = c->yaw;
    camera.angleY = c->heldPitch;
    camera.heading = static_cast<uint8_t>(c->yawByte);
    return true;
}

void CViewStateHooks::Push(int32_t view, float ax, float ay)
{
    CProjection::Push(view, ax, ay);
}

float CViewStateHooks::GetScreenWidth()
{
    return GetCameraScreen().width;
}

float CViewStateHooks::GetScreenHeight()
{
    return GetCameraScreen().height;
}

void CViewStateHooks::ReleaseConsoleSelection()
{
    CProjection::ReleasePickedObject();
}
