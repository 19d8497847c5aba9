/*
 * Answers the game's requests about views, cameras, the screen, previews and frame effects by
 * passing them on; the class adds no data of its own. Camera calls go to CProjection, either
 * directly or through the pointer from GetViewCamera, which is checked for null before use. In the
 * camera record, angleX carries the yaw and angleY the pitch. Area previews live in the preview
 * table under the id that CreateAreaPreview returns, which DeletePreview and MoveAreaPreview then
 * need.
 */
#include "graphics/camera/CViewStateHooks.h"

#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraScreen.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/SelectionFrame.h"
#include "graphics/resources/TexturePictures.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/WaterFoam.h"
#include "objects/CGeneric.h"

#include <algorithm>
#include <vector>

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

void CViewStateHooks::SetCameraView(int32_t view, const CCameraView& camera, int32_t force)
{
    // Position, distance and the two angles are passed on; the record's world and heading have no
    // effect here.
    CProjection::SetCameraView(camera.x, camera.y, camera.distance, camera.angleX, camera.angleY, view, force);
}

CGeneric* CViewStateHooks::GetFollowedObject(int32_t view)
{
    const CCamera* c = CProjection::GetViewCamera(view);
    // The cast also yields null for a followed object that is not a CGeneric, so callers cannot
    // tell that case from a view without a camera.
    return c != nullptr ? dynamic_cast<CGeneric*>(c->GetFollowed()) : nullptr;
}

void CViewStateHooks::SetFollowedObject(int32_t view, CGeneric* object)
{
    if (CCamera* c = CProjection::GetViewCamera(view))
        c->SetFollowed(object);
}

float CViewStateHooks::GetScreenWidth()
{
    return GetCameraScreen().width;
}

std::vector<CGeneric*> CViewStateHooks::GetObjectsInSelectionFrame()
{
    // The leading :: picks the free function; without it the name would find this method, which
    // would call itself without end.
    return ::GetObjectsInSelectionFrame();
}

float CViewStateHooks::GetScreenHeight()
{
    return GetCameraScreen().height;
}

void CViewStateHooks::WaterRebuildTexture()
{
    ::WaterRebuildTexture();
}

void CViewStateHooks::ReleaseConsoleSelection()
{
    CProjection::ReleasePickedObject();
}

bool CViewStateHooks::ReadBack(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels)
{
    // Only the device's thread may read the screen; elsewhere (the game thread) there is no picture.
    const GraphSetupState& setup = GraphSetupData();
    // Refuses instead of clipping: on an 800-wide screen, x = 700 with width = 100 passes, while
    // width = 101 fails and leaves pixels unwritten.
    if (!IsDeviceThread() || pixels == nullptr || width <= 0 || height <= 0 || setup.deviceKind == 0 || x < 0 || y < 0 ||
        x + width > static_cast<int32_t>(setup.screenWidth) || y + height > static_cast<int32_t>(setup.screenHeight))
        return false;
    // The grab takes inclusive corners, hence the - 1: x = 0 and width = 800 read columns 0 to
    // 799.
    GraphDriver.GraphGrabScreenRect(x, y, x + width - 1, y + height - 1, pixels);
    return true;
}

int32_t CViewStateHooks::SavePictureJpeg(const char* name, const uint32_t* pixels, int32_t width, int32_t height,
                                         int32_t quality)
{
    std::vector<uint8_t> jpeg;
    // Encoding comes before writing, so a picture that fails to encode does not touch a file of
    // that name.
    if (name == nullptr || !EncodeJpegPicture(pixels, width, height, quality, jpeg))
        return 0;
    return WriteGameFile(name, jpeg) ? 1 : 0;
}

int32_t CViewStateHooks::ReadPictureJpeg(const char* name, CTextureFrame& frame, int32_t& width, int32_t& height)
{
    return TextureFrameLoadJpeg(frame, name, width, height);
}

int32_t CViewStateHooks::CreateAreaPreview(void* mesh, void* particles, int32_t angle)
{
    constexpr int32_t FollowsCursor = 4;
    CPreview preview;
    // All mesh slots of the preview share the one mesh passed in. The pointer must really be a
    // CMeshInfo, since the cast does not check it.
    for (CMeshInfo*& shown : preview.meshes)
        shown = static_cast<CMeshInfo*>(mesh);
    preview.particles = particles;
    preview.state = FollowsCursor;
    // The angle wraps to one byte: 256 gives 0 and -64 gives 192.
    preview.orientation[0] = static_cast<uint8_t>(angle);
    return PreviewTable().PreviewCreate(preview);
}

void CViewStateHooks::DeletePreview(int32_t id)
{
    PreviewTable().PreviewDelete(id);
}

void CViewStateHooks::MoveAreaPreview(int32_t id, const CShort3& position, int32_t angle)
{
    const uint8_t orientation[3] = {static_cast<uint8_t>(angle), 0, 0};
    PreviewTable().PreviewSetPosAngles(id, position, orientation);
}

void CViewStateHooks::ResetEffects()
{
    GraphResetGame();
}

void CViewStateHooks::StartCursorEffect(int32_t effect)
{
    GraphStartClickEffect(effect);
}

void CViewStateHooks::RendererEffectsSave(CObjectArchive& archive)
{
    GraphSaveState(archive);
}

int32_t CViewStateHooks::RendererEffectsLoad(CObjectArchive& archive)
{
    return GraphLoadState(archive);
}

int32_t CViewStateHooks::LoadBanner(const char* path, int32_t player)
{
    return GraphLoadBanner(path, player);
}

void CViewStateHooks::AddPlayer(CGamePlayer* player)
{
    GraphLoadPlayerBanner(player);
}

namespace
{

// View -1 is the current one.
int32_t ScriptView(int32_t view)
{
    // Other values, valid or not, go through unchanged. Just the two camera copy methods use this;
    // the other camera methods pass -1 on as it is.
    return view == -1 ? CProjection::GetCurrentViewIndex() : view;
}

} // namespace

void CViewStateHooks::StoreCameraCopy(int32_t view)
{
    CProjection::SaveCamera(ScriptView(view));
}

void CViewStateHooks::RestoreCameraCopy(int32_t view)
{
    CProjection::RestoreCamera(ScriptView(view));
}

int32_t CViewStateHooks::GetCameraViewMode(int32_t view)
{
    const CCamera* c = CProjection::GetViewCamera(view);
    // Gives 1 when the camera's tunnel field is set, 0 when it is not, and -1 when the view has no
    // camera.
    return c != nullptr ? (c->tunnel != 0 ? 1 : 0) : -1;
}

void CViewStateHooks::StopCameraMove(int32_t view)
{
    CProjection::Invalidate(view);
    if (CCamera* c = CProjection::GetViewCamera(view))
    {
        c->transitionActive = 0;
        c->transitionTicks = 0;
    }
}

void CViewStateHooks::MoveCameraView(int32_t view, const CCameraView& target, int32_t ticks, int32_t direction)
{
    // A count of 0 or less becomes 1, so a transition is not started with an empty duration.
    CProjection::StartTransition(std::max(ticks, 1), target.x, target.y, target.distance, target.angleX,
                                 target.angleY, direction, view);
}

bool CViewStateHooks::GetCameraDistanceLimits(float& nearest, float& farthest)
{
    const CActiveCameraSettings& settings = CProjection::GetActiveSettings();
    // The wider limit counts: a zoomMax of 20 with an extended maximum of 30 gives 30.
    farthest = std::max(settings.zoomMax, CProjection::GetSwitches().extendedMaxDistance);
    // With the camera held by a script it may come as close as one cell, as the placing itself allows.
    nearest = CameraWorld().IsCameraMovementDisabled() ? 1.0f : settings.zoomMin;
    // Keeps the range ordered: a nearest of 10 with a farthest of 8 becomes 8 to 8.
    nearest = std::min(nearest, farthest);
    return true;
}
