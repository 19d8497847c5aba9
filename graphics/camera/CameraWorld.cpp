/*
 * Gives the cameras' game reader its default answers and reads ground heights at clamped corners.
 * Apart from IsCameraMovementDisabled and ShowWorldLevel, which go through the graphics hooks, the
 * reader's methods depend on no outside state.
 */
#include "graphics/camera/CameraWorld.h"

#include "graphics/GraphicsHooks.h"

#include <algorithm>

namespace
{

// The interface flag that a script sets while it holds the player's camera.
constexpr uint32_t InterfaceCameraLocked = 0x01000000;

} // namespace

bool CCameraWorldReader::GetWorld(int32_t /*world*/, CameraWorldInfo& /*info*/)
{
    return false;
}

int32_t CCameraWorldReader::GetCornerGround(int32_t /*x*/, int32_t /*y*/)
{
    return 0;
}

int32_t CCameraWorldReader::GetCurrentWorld()
{
    return -1;
}

void CCameraWorldReader::SetCurrentWorld(int32_t /*world*/) {}

bool CCameraWorldReader::GetVisiblePlace(CRefObject* /*object*/, FollowedPlace& /*place*/)
{
    return false;
}

int32_t CCameraWorldReader::GetLevel(CRefObject* /*object*/)
{
    return 0;
}

bool CCameraWorldReader::IsAlive(CRefObject* /*object*/)
{
    return true;
}

CRefObject* CCameraWorldReader::FirstLiveSelectedObject()
{
    return nullptr;
}

bool CCameraWorldReader::IsCameraMovementDisabled()
{
    return (GetGraphicsHooks().interfaceFlags() & InterfaceCameraLocked) != 0;
}

void CCameraWorldReader::ShowWorldLevel(int32_t view, bool surface)
{
    // Views outside 0 to 2 are ignored and the interface is not called.
    if (view >= 0 && view <= 2)
        GetGraphicsHooks().showWorldLevel(view, surface ? 1 : 0);
}

int32_t CornerGroundAt(int32_t x, int32_t y)
{
    // The installed reader expects a corner inside the space: x = 300 reads column 255 and y = -5
    // reads row 0.
    return CameraWorld().GetCornerGround(std::clamp(x, 0, 255), std::clamp(y, 0, 255));
}
