/*
 * Turns the selected view and its camera into what drawing, sound and picking need. SelectView
 * copies both into the shared state, SetViewport adds the rectangle and aspect, and
 * SetupProjection then derives the screen coefficients and the matrices, so they should run in
 * that order. Because the current view and camera are copies, a change to the originals has no
 * effect here until the view is selected again. The getters and ProjectScreenVertex return or use
 * the results of the last setup.
 */
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraScreen.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/camera/ProjectionState.h"

#include <cmath>

namespace
{

constexpr float FieldOfView = 0.48307693f;
constexpr float NearDistance = 0.5f;
constexpr float FarDistance = 580.0f;

// Steps back from the camera's target by its distance. With sinPitch 0 and cosPitch 1 the eye is
// straight above the target; a larger sinPitch moves it sideways. It reads the stored sines and
// cosines, so these must already match the angles.
Vec3 EyeOf(const CCamera& c)
{
    return {c.x - c.sinYaw * c.sinPitch * c.distance, c.y + c.cosYaw2 * c.sinPitch * c.distance,
            c.height + c.cosPitch * c.distance};
}

// R / distance from an ear, 1 within R.
float EarVolume(const Vec3& p, const Vec3& ear, float reference)
{
    const float d = Length(Subtract(p, ear));
    // With a reference of 0 or more this also keeps a distance of 0 out of the division.
    if (d <= reference)
        return 1.0f;
    // With a reference of 2, a sound 8 cells away gives 0.25. Only a negative reference makes this
    // negative, and the next line turns that into silence.
    const float v = reference / d;
    return v < 0.0f ? 0.0f : v;
}

} // namespace

int32_t CProjection::SelectView(int32_t view)
{
    ProjectionState& s = Projection();
    // A refused view leaves the current view, camera and world as they were.
    if (!s.camerasActive || view < 0 || view >= static_cast<int32_t>(s.views.size()) || s.views[view].active == 0)
        return 0;
    s.currentView = s.views[view];
    const int32_t camera = s.currentView.camera;
    // A view without a valid camera is still selected and keeps the camera of the view before it.
    if (camera >= 0 && camera < static_cast<int32_t>(s.cameras.size()))
        s.currentCamera = s.cameras[camera];
    s.currentViewIndex = view;
    // Must follow the camera copy, or the world of the previous camera would be set.
    if (s.currentCamera.world >= 0)
        CameraWorld().SetCurrentWorld(s.currentCamera.world);
    return 1;
}

int32_t CProjection::GetCurrentViewIndex()
{
    return Projection().currentViewIndex;
}

CView& CProjection::GetCurrentView()
{
    return Projection().currentView;
}

CCamera& CProjection::GetCurrentCamera()
{
    return Projection().currentCamera;
}

void CProjection::SetPreviewView(const CView& view)
{
    ProjectionState& s = Projection();
    s.currentView = view;
    // -1 tells that the current view is no entry of the view list. The current camera stays, so a
    // preview is drawn with the one selected before.
    s.currentViewIndex = -1;
}

void CProjection::SetViewport(const CViewRect& rect)
{
    ProjectionState& s = Projection();
    s.currentView.rect = rect;
    s.currentView.SetRect(rect, s.currentView.camera);

    ViewportTransform& v = s.viewport;
    // Halved as whole numbers before the conversion, so a width of 5 gives 2, not 2.5. The centre
    // is rounded the same way: edges 10 and 15 give 12.
    const int32_t halfWidth = (rect.right - rect.left) / 2;
    const int32_t halfHeight = (rect.bottom - rect.top) / 2;
    v.halfWidth = static_cast<float>(halfWidth);
    v.halfHeight = static_cast<float>(halfHeight);
    v.centreX = static_cast<float>((rect.left + rect.right) / 2);
    v.centreY = static_cast<float>((rect.top + rect.bottom) / 2);
    v.scaleX = static_cast<float>(halfWidth);
    // Negative because screen rows count downwards while projected heights count upwards.
    v.scaleY = -static_cast<float>(halfHeight);
    WorldTransform.dirty = true;

    SetDeviceViewport(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // A viewport without height keeps the aspect it had.
    if (rect.bottom != rect.top)
        s.aspect = static_cast<float>(rect.right - rect.left) / static_cast<float>(rect.bottom - rect.top);
}

// Each of x, y and z gets a row of four factors: three for the world coordinates and one constant.
// ProjectScreenVertex multiplies them out. The matrices are built from the same camera but do not
// use these rows.
void CProjection::SetupProjection()
{
    ProjectionState& s = Projection();
    const CCamera& c = s.currentCamera;
    const CameraScreen screen = GetCameraScreen();
    const float sx = screen.scaleX;
    const float sy = screen.scaleY;
    const float p = c.projScale;
    // Shared by the y and z rows, whose constants it shifts by the camera's ground position.
    const float a = c.groundY * c.cosYaw2 + c.groundX * c.negSinYaw;

    ProjectionCoefficients& r = Screen().projection;
    r.x[0] = sx * c.cosYaw;
    r.x[1] = sx * c.sinYaw;
    r.x[2] = 0.0f;
    // The first two factors applied to groundX and groundY, so the row acts as if that offset were
    // added to the point first.
    r.x[3] = sx * (c.groundX * c.cosYaw + c.groundY * c.sinYaw);
    r.y[0] = sy * c.cosPitch2 * c.sinYaw;
    r.y[1] = -sy * c.cosPitch2 * c.cosYaw2;
    r.y[2] = sy * c.sinPitch;
    r.y[3] = -sy * c.cosPitch2 * a;
    r.z[0] = p * c.sinPitch * c.sinYaw;
    r.z[1] = -p * c.sinPitch * c.cosYaw2;
    r.z[2] = -p * c.cosPitch;
    r.z[3] = p * (c.eyeRange - c.sinPitch * a);
    // Holds the factor p just as the whole z row does. It cancels out in the division by z, so
    // projScale changes the returned depth but not the place on the screen.
    r.perspective = s.currentView.scale * c.perspective * p;
    r.centreX = s.currentView.centreX;
    r.centreY = s.currentView.centreY;
    BuildMatrices();
}

void CProjection::BuildMatrices()
{
    ProjectionState& s = Projection();
    const CCamera& c = s.currentCamera;
    s.viewMatrix = MatrixLookAtLH(EyeOf(c), {c.x, c.y, c.height}, {0.0f, 0.0f, 1.0f});
    // This is the active setting, not the camera's own perspective. At 0 the previous projection
    // matrix stays, but the view matrix and the product are still renewed.
    if (s.active.perspective != 0.0f)
        s.projectionMatrix = MatrixPerspectiveFovLH(FieldOfView, s.aspect, NearDistance, FarDistance);
    // View first, then projection; the order must not be swapped.
    s.viewProjectionMatrix = MatrixMultiply(s.viewMatrix, s.projectionMatrix);
    WorldTransform.SetViewProjection(s.viewProjectionMatrix);
}

const ProjectionCoefficients& CProjection::GetCoefficients()
{
    return Screen().projection;
}

const ViewportTransform& CProjection::GetViewportTransform()
{
    return Projection().viewport;
}

const Mat4& CProjection::GetViewMatrix()
{
    return Projection().viewMatrix;
}

const Mat4& CProjection::GetProjectionMatrix()
{
    return Projection().projectionMatrix;
}

const Mat4& CProjection::GetViewProjectionMatrix()
{
    return Projection().viewProjectionMatrix;
}

ScreenPoint CProjection::ProjectScreenVertex(float px, float py, float pz)
{
    const ProjectionCoefficients& r = Screen().projection;
    const float x = r.x[0] * px + r.x[1] * py + r.x[2] * pz + r.x[3];
    const float y = r.y[0] * px + r.y[1] * py + r.y[2] * pz + r.y[3];
    const float z = r.z[0] * px + r.z[1] * py + r.z[2] * pz + r.z[3];
    // With perspective 600 and z 20 the scale is 30, so an x of 3 lands 90 to the right of the
    // centre. The returned z is this divisor itself.
    const float scale = r.perspective / z;
    return {x * scale + r.centreX, y * scale + r.centreY, z};
}

void CProjection::GetEyePos(float& x, float& y, float& z)
{
    const Vec3 eye = EyeOf(Projection().currentCamera);
    x = eye.x;
    y = eye.y;
    z = eye.z;
}

int32_t CProjection::IsChannelsSwapped(int32_t listener)
{
    // The swap has no flag of its own: it is the sign of earOffset, and exists for listener 0
    // only. At an offset of 0 it cannot be switched on.
    return listener == 0 && Projection().earOffset > 0.0f ? 1 : 0;
}

void CProjection::SetChannelsSwapped(int32_t listener)
{
    if (listener == 0)
        Projection().earOffset = std::fabs(Projection().earOffset);
}

void CProjection::ClearChannelsSwapped(int32_t listener)
{
    // Taking the absolute value first makes repeated calls harmless: 0.1 becomes -0.1 and stays
    // there.
    if (listener == 0)
        Projection().earOffset = -std::fabs(Projection().earOffset);
}

float& CProjection::EarOffset()
{
    // A reference into the state, so writing through it bypasses the range given to the console
    // variable.
    return Projection().earOffset;
}

float& CProjection::EarDistance()
{
    return Projection().earDistance;
}

void CProjection::GetEarVolumes(float x, float y, float z, float& volume1, float& volume2)
{
    const ProjectionState& s = Projection();
    const CCamera& c = s.currentCamera;
    const Vec3 eye = EyeOf(c);
    const float e = s.earOffset;
    // The ears lie on a level line through the eye, along the same direction as the x row of the
    // projection. A negative offset makes the two change places.
    const Vec3 ear1{eye.x + e * c.cosYaw, eye.y + e * c.sinYaw, eye.z};
    const Vec3 ear2{eye.x - e * c.cosYaw, eye.y - e * c.sinYaw, eye.z};
    const Vec3 p{x, y, z};
    volume1 = EarVolume(p, ear1, s.earDistance);
    volume2 = EarVolume(p, ear2, s.earDistance);
}

// The corners must already be in screen space from -100 to 100 on both axes, with y upwards. The
// first hit in list order wins, so the caller's order decides between overlapping triangles.
// Without a hit, height is not written.
int32_t CProjection::PickCursorTriangle(std::span<const Vec3> vertices, std::span<const PickTriangle> triangles,
                                        int32_t frontFacing, float& height)
{
    const ProjectionState& s = Projection();
    const CameraScreen screen = GetCameraScreen();
    if (screen.width <= 0.0f || screen.height <= 0.0f)
        return 0;
    // On a screen 1280 wide, cursor x 960 gives 50. On one 720 high, cursor y 0 gives 100.
    const float cx = (s.cursorX - screen.width / 2.0f) / screen.width * 200.0f;
    const float cy = (s.cursorY - screen.height / 2.0f) / screen.height * -200.0f;
    for (const PickTriangle& t : triangles)
    {
        if (t.a >= vertices.size() || t.b >= vertices.size() || t.c >= vertices.size())
            continue;
        const Vec3& a = vertices[t.a];
        const Vec3& b = vertices[t.b];
        const Vec3& c = vertices[t.c];
        // Twice the signed area, positive for corners that run counterclockwise with y upwards.
        // Each of the next three values tells on which side of one edge the cursor lies.
        const float area = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        const float e1 = (b.y - a.y) * (a.x - cx) - (b.x - a.x) * (a.y - cy);
        const float e2 = (c.y - b.y) * (b.x - cx) - (c.x - b.x) * (b.y - cy);
        const float e3 = (c.x - cx) * (a.y - c.y) - (c.y - cy) * (a.x - c.x);
        // Inside means that all three sides have the sign of the area. The tests are strict, so a
        // cursor exactly on an edge and a triangle without area give no hit.
        const bool hit = frontFacing != 0 ? area > 0.0f && e1 > 0.0f && e2 > 0.0f && e3 > 0.0f
                                          : area < 0.0f && e1 < 0.0f && e2 < 0.0f && e3 < 0.0f;
        if (hit)
        {
            // The mean of the three corners, not the height under the cursor: 2, 4 and 6 give 4
            // anywhere in the triangle.
            height = (a.z + b.z + c.z) * 0.33333334f;
            return 1;
        }
    }
    return 0;
}
