/*
 * Moves the game's cameras and hands them out by index from one shared state that every method
 * here works on. A view names its camera by number, so most calls go from view to camera and then
 * into SetView, which applies the limits. Step moves pushed cameras once a frame and TickCameras
 * advances scripted transitions once a tick; both do nothing while the cameras are inactive. The
 * live and the saved cameras sit in two tables with matching indices, so they must grow and shrink
 * together. Pointers to cameras and views point into these tables and must not be kept across an
 * add, remove or clear.
 */
#include "graphics/camera/CProjection.h"

#include "core/CCycleCounter.h"
#include "core/CRefObject.h"
#include "core/Format.h"
#include "graphics/CDebugScreen.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/camera/ProjectionState.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float ProjectionFullTurn = 6.28318f;
// Radians for r = 1, about 4.6 degrees.
constexpr float RotateStep = 0.08f;
constexpr float TiltStep = 0.02f;
// One second: after a long stall, or the first step after the cameras were inactive, a pushed
// camera moves by no more than this.
constexpr double LongestStep = 20.0; // twentieths of a second

// A push speed that dies away: accelerated by force, slowed by friction, 0 once it is small.
float DampedSpeed(float speed, float push, const CActiveCameraSettings& settings)
{
    // Applied per call, not per unit of time. With force 0.12, friction 0.4 and a steady push of 1
    // the speed runs 0, 0.12, 0.192 and so on towards 0.12 / 0.4 = 0.3.
    speed += settings.force * push - settings.friction * speed;
    // Friction alone would only shrink the speed by a part each call; the cut (below 0.004 at
    // friction 0.4) gives the exact 0 that Step tests for.
    if (std::fabs(speed) < settings.friction * 0.01f)
        speed = 0.0f;
    return speed;
}

} // namespace

ProjectionState& Projection()
{
    // Built on the first call, so it is ready whichever code asks first.
    static ProjectionState state;
    return state;
}

void ResetProjection()
{
    ProjectionState& s = Projection();
    s.camerasActive = false;
    s.cursorX = -10000.0f;
    s.cursorY = -10000.0f;
    s.cameras.clear();
    s.savedCameras.clear();
    s.views.clear();
    s.currentViewIndex = -1;
    // Makes the next Step take its own time as the start, so that its elapsed time is 0.
    s.stepped = false;
}

void CProjection::SetGameState(int32_t state)
{
    ProjectionState& s = Projection();
    // Both switches fall back to these values at every state change, so a different setting has to
    // be made again afterwards.
    s.switches.extendedMaxDistance = 0.0f;
    s.switches.border = 1;
    s.camerasActive = state < 4;
}

void CProjection::Step()
{
    ProjectionState& s = Projection();
    if (!s.camerasActive)
        return;
    CurrentWorldKeeper keeper;

    const uint64_t now = ReadTimeStampCounter();
    if (!s.stepped)
    {
        s.lastStepCycles = now;
        s.stepped = true;
    }
    if (CpuClockKHz == 0)
        MeasureCpuClock();
    double dt = 0.0;
    // The clock is in kHz, so times 1000 gives cycles per second. At 3,000,000 kHz, 150,000,000
    // cycles are 0.05 s, which gives 1.0. If the clock could not be measured dt stays 0 and pushes
    // move nothing.
    if (CpuClockKHz != 0)
        dt = std::min(static_cast<double>(now - s.lastStepCycles) / (CpuClockKHz * 1000.0) * 20.0, LongestStep);
    s.lastStepCycles = now;
    const float step = static_cast<float>(dt);

    const int32_t cameraOfView = s.currentViewIndex >= 0 && s.currentViewIndex < static_cast<int32_t>(s.views.size())
                                     ? s.views[s.currentViewIndex].camera
                                     : -1;
    CDebugScreen::PrintAt(20, 20, StrFormat("Proj: av=%d, avt=%d             ", s.currentViewIndex, cameraOfView));

    for (size_t j = 0; j < s.cameras.size(); ++j)
    {
        CCamera& c = s.cameras[j];
        // A running transition holds pushes off but leaves the push speeds as they are, so they
        // act again once it ends.
        const bool inTransition = c.transitionActive != 0 && c.transitionTicks > 0;
        if (!inTransition && (c.pushX != 0.0f || c.pushY != 0.0f))
        {
            // The side and forward moves are separate calls, so each is constrained by itself and
            // the second starts from where the first left the camera. A coordinate that would come
            // out negative is kept as it was, since SetView reads negative as keep.
            c.SetView(c.x + step * c.pushX * c.cosYaw, c.y + step * c.pushX * c.sinYaw, -1.0f, -1.0f, -1.0f, 1);
            c.SetView(c.x + step * c.pushY * c.negSinYaw, c.y + step * c.pushY * c.cosYaw2, -1.0f, -1.0f, -1.0f, 1);
        }
        // Also needed for cameras that were not pushed. Force is 1 because SetView would otherwise
        // do nothing during a transition.
        c.SetView(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1);
        CDebugScreen::PrintAt(20, 21 + static_cast<int32_t>(j),
                              StrFormat("t%d: %d, %f, %f             ", static_cast<int32_t>(j), c.world, c.x, c.y));
    }
}

void CProjection::TickCameras()
{
    ProjectionState& s = Projection();
    if (!s.camerasActive)
        return;
    CurrentWorldKeeper keeper;
    for (CCamera& c : s.cameras)
        c.StepTransition();
}

void CProjection::ReleaseObjectReference()
{
    // Live cameras, saved cameras and the current camera copy each hold a reference of their own,
    // so all of them must let go along with the picked object.
    ProjectionState& s = Projection();
    ReleasePickedObject();
    for (CCamera& c : s.cameras)
        c.SetFollowed(nullptr);
    for (CCamera& c : s.savedCameras)
        c.SetFollowed(nullptr);
    s.currentCamera.SetFollowed(nullptr);
}

void CProjection::ReleasePickedObject()
{
    SetPickedObject(nullptr);
}

int32_t CProjection::AddCamera()
{
    ProjectionState& s = Projection();
    s.cameras.emplace_back();
    // The saved twin keeps both tables the same length; SaveCamera and RestoreCamera check the
    // index against the live table alone.
    s.savedCameras.emplace_back();
    return static_cast<int32_t>(s.cameras.size()) - 1;
}

int32_t CProjection::AddView()
{
    ProjectionState& s = Projection();
    s.views.emplace_back();
    ++s.viewsAdded;
    return static_cast<int32_t>(s.views.size()) - 1;
}

void CProjection::RemoveCamera(int32_t camera)
{
    ProjectionState& s = Projection();
    if (camera < 0 || camera >= static_cast<int32_t>(s.cameras.size()))
        return;
    // Views are not renumbered here: after camera 1 of three goes, a view that names 2 is out of
    // range until the caller corrects it.
    s.cameras.erase(s.cameras.begin() + camera);
    // The saved record must go too, or later cameras would restore a neighbour's values.
    if (camera < static_cast<int32_t>(s.savedCameras.size()))
        s.savedCameras.erase(s.savedCameras.begin() + camera);
}

void CProjection::EnsureViewCount(int32_t count)
{
    while (GetViewCount() < count)
        AddView();
}

void CProjection::ClearViews()
{
    ProjectionState& s = Projection();
    s.views.clear();
    // With no current view, GetView(-1) answers null.
    s.currentViewIndex = -1;
}

void CProjection::ClearCameras()
{
    ProjectionState& s = Projection();
    s.cameras.clear();
    s.savedCameras.clear();
}

void CProjection::SetCamerasActive(bool active)
{
    // Holds until the next SetGameState, which decides the flag again from the state.
    Projection().camerasActive = active;
}

bool CProjection::AreCamerasActive()
{
    return Projection().camerasActive;
}

uint32_t CProjection::GetViewsAdded()
{
    return Projection().viewsAdded;
}

int32_t CProjection::GetCameraCount()
{
    return static_cast<int32_t>(Projection().cameras.size());
}

int32_t CProjection::GetViewCount()
{
    return static_cast<int32_t>(Projection().views.size());
}

CCamera* CProjection::GetCamera(int32_t camera)
{
    ProjectionState& s = Projection();
    if (camera < 0 || camera >= static_cast<int32_t>(s.cameras.size()))
        return nullptr;
    return &s.cameras[camera];
}

CView* CProjection::GetView(int32_t view)
{
    ProjectionState& s = Projection();
    if (view == -1)
        view = s.currentViewIndex;
    if (view < 0 || view >= static_cast<int32_t>(s.views.size()))
        return nullptr;
    return &s.views[view];
}

CCamera* CProjection::GetViewCamera(int32_t view)
{
    const CView* v = GetView(view);
    return v != nullptr ? GetCamera(v->camera) : nullptr;
}

bool CProjection::IsFirstCamera(const CCamera* camera)
{
    const ProjectionState& s = Projection();
    // Compares addresses, so a copy of the first camera, such as the current camera, does not
    // count.
    return !s.cameras.empty() && camera == &s.cameras[0];
}

void CProjection::Push(int32_t view, float ax, float ay)
{
    CCamera* c = GetViewCamera(view);
    if (c == nullptr)
        return;
    const CActiveCameraSettings& settings = Projection().active;
    // Only the speeds change here; Step does the moving. Friction acts in this call alone, so
    // callers must go on calling with 0 for a released push to die away.
    c->pushX = DampedSpeed(c->pushX, ax, settings);
    c->pushY = DampedSpeed(c->pushY, ay, settings);
}

void CProjection::Zoom(int32_t view, float dz)
{
    CCamera* c = GetViewCamera(view);
    if (c == nullptr || !Projection().camerasActive)
        return;
    // A sum below 0 counts as keep: distance 10 with dz -12 leaves the distance at 10.
    c->SetView(-1.0f, -1.0f, c->distance + dz, -1.0f, -1.0f, 1);
}

void CProjection::Rotate(int32_t view, float r)
{
    CCamera* c = GetViewCamera(view);
    if (c == nullptr || !Projection().camerasActive)
        return;
    float yaw = c->yaw + RotateStep * r;
    // A negative yaw would mean keep, so it is wrapped first: 0.04 with r = -1 gives -0.04, then
    // 6.24318. One turn is added or taken off, which is enough while r stays below about 78 either
    // way.
    if (yaw > ProjectionFullTurn)
        yaw -= ProjectionFullTurn;
    else if (yaw < 0.0f)
        yaw += ProjectionFullTurn;
    c->SetView(-1.0f, -1.0f, -1.0f, yaw, -1.0f, 1);
}

void CProjection::Tilt(int32_t view, float t)
{
    CCamera* c = GetViewCamera(view);
    if (c == nullptr || !Projection().camerasActive)
        return;
    const float change = TiltStep * t;
    // Starts from heldPitch, not from pitch, because the drawn pitch may have been lowered to
    // clear the ground.
    if (change != 0.0f)
        c->SetView(-1.0f, -1.0f, -1.0f, -1.0f, c->heldPitch + change, 1);
}

void CProjection::PlaceCamera(int32_t camera, int32_t world, int32_t x, int32_t y, float yaw, int32_t tunnel,
                              int32_t snap)
{
    CCamera* c = GetCamera(camera);
    if (c == nullptr)
        return;
    CRefObject* followed = c->GetFollowed();
    // Giving a position, level or world ends the following; a call that changes only the yaw does
    // not.
    if (followed != nullptr && (x >= 0 || y >= 0 || tunnel >= 0 || world >= 0))
    {
        // While camera movement is disabled, an object already on the requested level stays
        // followed.
        const bool keep =
            CameraWorld().IsCameraMovementDisabled() && CameraWorld().GetLevel(followed) == (tunnel != 0 ? 1 : 0);
        if (!keep)
            c->SetFollowed(nullptr);
    }
    if (world >= 0)
        c->world = world;
    if (tunnel >= 0)
        c->tunnel = tunnel;
    // World, tunnel flag and snap must be set before SetView below, which works with them; snap
    // makes it take the ground height at once instead of smoothing towards it.
    c->snapHeight = snap;
    c->perspective = Projection().active.perspective;
    c->SetView(static_cast<float>(x), static_cast<float>(y), -1.0f, yaw, -1.0f, 1);
}

void CProjection::SetCamera(int32_t camera, int32_t world, int32_t x, int32_t y, int32_t tunnel, int32_t snap)
{
    PlaceCamera(camera, world, x, y, -1.0f, tunnel, snap);
}

void CProjection::SetCameraView(float x, float y, float distance, float yaw, float pitch, int32_t view, int32_t force)
{
    if (CCamera* c = GetViewCamera(view))
        c->SetView(x, y, distance, yaw, pitch, force);
}

bool CProjection::GetCameraView(float& x, float& y, float& distance, float& yaw, float& heldPitch, int32_t view)
{
    const CCamera* c = GetViewCamera(view);
    if (c == nullptr)
        return false;
    x = c->x;
    y = c->y;
    distance = c->distance;
    yaw = c->yaw;
    heldPitch = c->heldPitch;
    return true;
}

float CProjection::StartTransition(int32_t ticks, float x, float y, float distance, float yaw, float pitch,
                                   int32_t positive, int32_t view)
{
    CCamera* c = GetViewCamera(view);
    // The 0 returned here cannot be told from a pitch of 0.
    if (c == nullptr)
        return 0.0f;
    c->transitionActive = 1;
    return c->StartTransition(ticks, x, y, distance, yaw, pitch, positive);
}

void CProjection::SetViewRect(int32_t view, const CViewRect& rect, int32_t camera)
{
    // GetView would turn -1 into the current view; the setters of a view's rectangle, camera and
    // active flag refuse it instead.
    if (view < 0)
        return;
    if (CView* v = GetView(view))
        v->SetRect(rect, camera);
}

void CProjection::SetViewCamera(int32_t view, int32_t camera)
{
    CView* v = view >= 0 ? GetView(view) : nullptr;
    // The camera number is not checked against the table; one that is too high makes GetViewCamera
    // answer null.
    if (v != nullptr && camera >= 0)
        v->camera = camera;
}

void CProjection::SetViewActive(int32_t view, int32_t active)
{
    if (CView* v = view >= 0 ? GetView(view) : nullptr)
        v->active = active;
}

CRefObject* CProjection::GetFollowObject()
{
    const ProjectionState& s = Projection();
    if (s.currentViewIndex < 0)
        return nullptr;
    const CCamera* c = GetViewCamera(s.currentViewIndex);
    return c != nullptr ? c->GetFollowed() : nullptr;
}

void CProjection::SetFollowObject(int32_t camera, CRefObject* object)
{
    if (CCamera* c = GetCamera(camera))
        c->SetFollowed(object);
}

uint32_t CProjection::GetViewYawByte(int32_t view)
{
    ProjectionState& s = Projection();
    // The current view answers from the copy that drawing reads, which also serves a preview view
    // that has no index.
    if (view == -1 || view == s.currentViewIndex)
        return s.currentCamera.yawByte;
    const CCamera* c = GetViewCamera(view);
    return c != nullptr ? c->yawByte : 0;
}

void CProjection::SaveCamera(int32_t view)
{
    ProjectionState& s = Projection();
    const CView* v = GetView(view);
    // There is one slot per camera, so views sharing a camera share it and a later save replaces
    // the earlier one. The copy takes its own reference on the followed object.
    if (v != nullptr && v->camera >= 0 && v->camera < static_cast<int32_t>(s.cameras.size()))
        s.savedCameras[v->camera] = s.cameras[v->camera];
}

void CProjection::RestoreCamera(int32_t view)
{
    ProjectionState& s = Projection();
    const CView* v = GetView(view);
    // A camera that was never saved gets the default values, among them world -1 and distance 10.
    if (v != nullptr && v->camera >= 0 && v->camera < static_cast<int32_t>(s.cameras.size()))
        s.cameras[v->camera] = s.savedCameras[v->camera];
}

void CProjection::Invalidate(int32_t view)
{
    if (CCamera* c = GetViewCamera(view))
        c->snapHeight = 1;
}

int32_t CProjection::GetAutoViewAngle()
{
    return Projection().active.viewAngleAuto;
}

void CProjection::SetAutoViewAngle(int32_t value)
{
    Projection().active.viewAngleAuto = value;
}

CActiveCameraSettings& CProjection::GetActiveSettings()
{
    // Callers get the live settings, so a change acts from the next use without a further call.
    return Projection().active;
}

CProjectionSwitches& CProjection::GetSwitches()
{
    return Projection().switches;
}

void CProjection::SetCursorPos(float x, float y)
{
    ProjectionState& s = Projection();
    s.cursorX = x;
    s.cursorY = y;
}

void CProjection::SetPickedObject(CRefObject* object)
{
    ProjectionState& s = Projection();
    // The new reference is taken before the old one is released, so setting the same object again
    // cannot drop its last reference in between.
    if (object != nullptr)
        object->AddRef();
    CRefObject* const previous = s.pickedObject;
    s.pickedObject = object;
    if (previous != nullptr)
        previous->Release();
}

CRefObject* CProjection::GetPickedObject()
{
    // No reference is added for the caller; one who keeps the object past the next pick must take
    // its own.
    return Projection().pickedObject;
}
