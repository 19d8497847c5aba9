/*
 * Lets scripts place, move, store and read the cameras of the views, and lock, hide or frame the
 * interface. Placing and moving share one path: PrepareViewCamera resolves view and world,
 * switches the view and turns script units into a camera, which is then set at once or moved in
 * steps. Calls without a view parameter work on the current view, written as -1. No state is kept
 * here: cameras belong to the render hooks, flags and borders to the interface service.
 */
#include "script/natives/CameraNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "graphics/services/CRenderHooks.h"
#include "players/CLocalPlayer.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cameranatives
{
namespace
{

// Taken from the renderer, so the range checks here follow its number of views.
constexpr int32_t ScriptViewCount = CRenderHooks::ViewCount;
// Script positions and distances from this value on count 1/256 cells.
constexpr int32_t FineUnitsFrom = 256;
// Script angles count 1/256 of a turn.
constexpr float RadiansPerAngleUnit = 3.14159265358979f / 128.0f;
constexpr int32_t MaxBorderPercent = 100;

// Two scales share one number: 255 means 255 cells, but 256 means 1 cell and 640 means 2.5.
// Negative values stay negative, which KeepOrClamp relies on to recognise "keep the present
// value".
float ScriptCells(int32_t value)
{
    return value >= FineUnitsFrom ? static_cast<float>(value) / static_cast<float>(FineUnitsFrom)
                                  : static_cast<float>(value);
}

// An angle of 64 gives a quarter turn, about 1.57 radians. Nothing is wrapped, so 256 gives a full
// turn rather than 0.
float ScriptRadians(int32_t angle)
{
    return static_cast<float>(angle) * RadiansPerAngleUnit;
}

// The cast cuts towards zero: 1 radian is about 40.7 units and answers 40. Negative angles stay
// negative.
int32_t AngleUnits(float radians)
{
    return static_cast<int32_t>(radians / RadiansPerAngleUnit);
}

// A negative value keeps the camera's present one and is passed on as it is; others stay within [low, high].
float KeepOrClamp(float value, float low, float high)
{
    // Zero counts as a real value and is clamped; only numbers below zero pass. std::clamp
    // requires low not to be above high.
    return value < 0.0f ? value : std::clamp(value, low, high);
}

// The view a script names (-1: the current one) as an index 0..2, or -1 when it names none.
int32_t ResolveView(int32_t view)
{
    // -1 passes this test and is replaced below.
    if (view < -1 || view >= ScriptViewCount)
        return -1;
    const int32_t resolved = view == -1 ? RenderHooks().GetCurrentView() : view;
    // Checked again because the renderer's current view may itself lie outside the range; callers
    // then see the same -1 as for a bad number.
    return resolved >= 0 && resolved < ScriptViewCount ? resolved : -1;
}

// Null for a number outside the world slots, so GetWorld is never asked for one; callers test the
// result.
CW* ScriptWorld(int32_t world)
{
    return world >= 0 && world < CGame::MaxWorlds ? CGame::GetWorld(world) : nullptr;
}

// Brings the view to the world in the mode asked for and answers the camera the arguments name, inside the world's
// rectangle and the cameras' distance range; false when the view, the world or the switch refuses.
bool PrepareViewCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t mode,
                       int32_t world, int32_t& view, CCameraView& camera)
{
    CW* shown = ScriptWorld(world);
    // Overwrites the caller's variable, so the calls that follow get a real index instead of -1.
    view = ResolveView(view);
    // The tests run left to right: the view is switched only once world and view are known to be
    // good, and a refused switch ends the call before any mode or camera is touched.
    if (shown == nullptr || view < 0 || !InterfaceService().SwitchViewToWorld(shown, view, 1))
        return false;
    CRenderHooks& render = RenderHooks();
    // Any mode other than 0 counts as the tunnel view.
    const int32_t tunnel = mode != 0 ? 1 : 0;
    const int32_t present = render.GetCameraViewMode(view);
    // Sets the mode only on a real change; a negative answer from the renderer leaves it alone.
    if (present >= 0 && present != tunnel)
        InterfaceService().SetWorldViewMode(tunnel, view);

    // The renderer reads the terrain around the camera: it never looks at a point outside the world.
    const CInt4& rect = shown->m_rect;
    camera.world = world;
    // The right edge is exclusive: with left 0 and right 128, a script x of 200 ends at 127. The
    // inner max keeps the upper bound from falling below left when the rectangle has no width.
    camera.x = KeepOrClamp(ScriptCells(x), static_cast<float>(std::max(rect.left, 0)),
                           static_cast<float>(std::max(rect.right - 1, rect.left)));
    camera.y = KeepOrClamp(ScriptCells(y), static_cast<float>(std::max(rect.top, 0)),
                           static_cast<float>(std::max(rect.bottom - 1, rect.top)));
    camera.distance = ScriptCells(distance);
    float nearest = 0.0f;
    float farthest = 0.0f;
    // Without limits from the renderer the converted distance is used unclamped.
    if (render.GetCameraDistanceLimits(nearest, farthest))
        camera.distance = KeepOrClamp(camera.distance, nearest, farthest);
    // Angles have no "keep" value: a negative one is converted like any other.
    camera.angleX = ScriptRadians(alpha);
    camera.angleY = ScriptRadians(viewAngle);
    return true;
}

// Ends a running move first, so that it cannot carry the camera away from the place set here.
// Expects a view already resolved by PrepareViewCamera.
void PlaceCamera(int32_t view, const CCameraView& camera)
{
    CRenderHooks& render = RenderHooks();
    render.StopCameraMove(view);
    render.SetCameraView(view, camera, 1);
}

// ---- Cameras ---------------------------------------------------------------------------------------------------

void StoreCamera()
{
    RenderHooks().StoreCameraCopy(-1);
}

void RestoreCamera()
{
    RenderHooks().RestoreCameraCopy(-1);
}

void StoreViewCamera(int32_t view)
{
    // Other numbers are ignored without a sign to the script. -1 goes on unresolved, which makes
    // the call equal to StoreCamera.
    if (view >= -1 && view < ScriptViewCount)
        RenderHooks().StoreCameraCopy(view);
}

void RestoreViewCamera(int32_t view)
{
    if (view >= -1 && view < ScriptViewCount)
        RenderHooks().RestoreCameraCopy(view);
}

void SetCameraPosition(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t mode,
                       int32_t world)
{
    // Shares the path with the view variant, which is defined further down and reached through its
    // declaration in the header.
    SetViewCameraPosition(x, y, distance, alpha, viewAngle, mode, world, -1);
}

void MoveCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t mode, int32_t world,
                int32_t steps, int32_t direction)
{
    MoveViewCamera(x, y, distance, alpha, viewAngle, mode, world, steps, direction, -1);
}

// The current view's camera; false without one.
bool CurrentCamera(CCameraView& camera)
{
    // Checks for a current view before the renderer is asked. The getters read the camera only
    // when this is true and otherwise answer 0.
    return ResolveView(-1) >= 0 && RenderHooks().GetCameraView(-1, camera);
}

// Answers whole cells with the fraction cut off: a camera at 2.5 answers 2. The result is
// therefore coarser than the fine units a script can set.
int32_t GetCameraX()
{
    CCameraView camera;
    return CurrentCamera(camera) ? static_cast<int32_t>(camera.x) : 0;
}

int32_t GetCameraY()
{
    CCameraView camera;
    return CurrentCamera(camera) ? static_cast<int32_t>(camera.y) : 0;
}

int32_t GetCameraDistance()
{
    CCameraView camera;
    return CurrentCamera(camera) ? static_cast<int32_t>(camera.distance) : 0;
}

// Has a different fallback for each gap: 0 without a local controller, 1 without a current view,
// and otherwise 0 only when the renderer reports mode 0.
int32_t GetCameraViewMode()
{
    if (CGame::GetLocalController() == nullptr)
        return 0;
    const int32_t view = ResolveView(-1);
    if (view < 0)
        return 1;
    // A view without a camera answers as the tunnels do.
    return RenderHooks().GetCameraViewMode(view) == 0 ? 0 : 1;
}

int32_t GetCameraAlphaAngle()
{
    CCameraView camera;
    // Heading is only cut to a whole number, without the conversion from radians that the view
    // angle gets.
    return CurrentCamera(camera) ? static_cast<int32_t>(camera.heading) : 0;
}

int32_t GetCameraViewAngle()
{
    CCameraView camera;
    return CurrentCamera(camera) ? AngleUnits(camera.angleY) : 0;
}

void ShowWorld(int32_t world)
{
    CW* shown = ScriptWorld(world);
    const int32_t view = ResolveView(-1);
    // A view with a negative layout is left as it is. This switch passes 0 as its last argument,
    // where the camera path passes 1.
    if (shown != nullptr && view >= 0 && InterfaceService().GetInterfaceLayout(view) >= 0)
        InterfaceService().SwitchViewToWorld(shown, view, 0);
}

// ---- Interface -------------------------------------------------------------------------------------------------

// Locking the interface also ends a pause, so that a scene that locks the player out is not left standing still.
void EnableInterface(int32_t on)
{
    // Only this script call ends a pause; EnableInterfaceInput by itself changes just the flags.
    EnableInterfaceInput(on);
    if (on == 0 && IsGamePaused() != 0)
        ShellHooks().PauseGame(0);
}

void ShowInterfaceNow(int32_t show)
{
    ShowInterface(show, 0);
}

void ShowBlackBordersNow(int32_t on, int32_t topPercent, int32_t bottomPercent, int32_t topColour,
                         int32_t bottomColour)
{
    // The two zeros are delay and fade.
    ShowBlackBorders(on, topPercent, bottomPercent, topColour, bottomColour, 0, 0);
}

int32_t IsInterfacePanelShown()
{
    // Answers the masked flag itself, so "shown" is any value other than 0 and not necessarily 1.
    return static_cast<int32_t>(InterfaceService().GetInterfaceFlags() & PanelsShownFlag);
}

void ShowInterfacePanel2(int32_t show, int32_t delay)
{
    // A negative delay counts as none.
    InterfaceService().ShowInterfacePanelsLater(show, std::max(delay, 0));
}

void ShowInterfacePanel(int32_t show)
{
    ShowInterfacePanel2(show, 0);
}

} // namespace

// The view is a copy that PrepareViewCamera replaces with the resolved index. If the preparation
// refuses, no camera is set.
void SetViewCameraPosition(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t mode,
                           int32_t world, int32_t view)
{
    CCameraView camera;
    if (PrepareViewCamera(x, y, distance, alpha, viewAngle, mode, world, view, camera))
        PlaceCamera(view, camera);
}

void MoveViewCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t mode,
                    int32_t world, int32_t steps, int32_t direction, int32_t view)
{
    CCameraView camera;
    if (!PrepareViewCamera(x, y, distance, alpha, viewAngle, mode, world, view, camera))
        return;
    // A move without steps has nothing to divide: the camera is placed at once.
    if (steps <= 0)
        PlaceCamera(view, camera);
    else
        RenderHooks().MoveCameraView(view, camera, steps, direction);
}

// The flag means "locked", so switching movement on clears it.
void EnableCameraMovement(int32_t on)
{
    if (on != 0)
        InterfaceService().ClearInterfaceFlags(CameraLockedFlag);
    else
        InterfaceService().SetInterfaceFlags(CameraLockedFlag);
}

void EnableInterfaceInput(int32_t on)
{
    // Both flags change in one mask, so input and selection are locked and released together.
    if (on != 0)
        InterfaceService().ClearInterfaceFlags(InputLockedFlag | SelectionBlockedFlag);
    else
        InterfaceService().SetInterfaceFlags(InputLockedFlag | SelectionBlockedFlag);
}

void ShowInterface(int32_t show, int32_t delay)
{
    // The service asks whether to hide, the script whether to show, so the value is turned round
    // and reduced to 0 or 1.
    const int32_t hide = show == 0 ? 1 : 0;
    if (delay > 0)
        InterfaceService().ShowInterfaceLater(hide, delay);
    else
        InterfaceService().ShowInterfaceNow(hide);
}

// 150 becomes 100 and -5 becomes 0.
int32_t BorderPercent(int32_t percent)
{
    return std::clamp(percent, 0, MaxBorderPercent);
}

void ShowBlackBorders(int32_t on, int32_t topPercent, int32_t bottomPercent, int32_t topColour, int32_t bottomColour,
                      int32_t delay, int32_t fade)
{
    // Colours keep their bits when cast: a script's -1 arrives as 0xFFFFFFFF. Delay and fade
    // cannot go below 0.
    InterfaceService().SetBlackBorders(on, BorderPercent(topPercent), BorderPercent(bottomPercent),
                                       static_cast<uint32_t>(topColour), static_cast<uint32_t>(bottomColour),
                                       std::max(delay, 0), std::max(fade, 0));
}

} // namespace cameranatives

void BindCameraNatives(CNativeTable& table)
{
    using namespace cameranatives;
    // These natives belong to no object, so their functions have no leading handle and the lists
    // name every parameter.
    constexpr char Global[] = "ScriptGlobal";
    BindNative<&StoreCamera>(table, Global, "StoreCamera", "");
    BindNative<&RestoreCamera>(table, Global, "RestoreCamera", "");
    BindNative<&StoreViewCamera>(table, Global, "StoreViewCamera", "int");
    BindNative<&RestoreViewCamera>(table, Global, "RestoreViewCamera", "int");
    BindNative<&SetCameraPosition>(table, Global, "SetCameraPosition", "int,int,int,int,int,int,int");
    // Seven numbers as in SetCameraPosition, then the view; the move pair below differs in the
    // same way.
    BindNative<&SetViewCameraPosition>(table, Global, "SetViewCameraPosition", "int,int,int,int,int,int,int,int");
    BindNative<&MoveCamera>(table, Global, "MoveCamera", "int,int,int,int,int,int,int,int,int");
    BindNative<&MoveViewCamera>(table, Global, "MoveViewCamera", "int,int,int,int,int,int,int,int,int,int");
    BindNative<&GetCameraX>(table, Global, "GetCameraX", "");
    BindNative<&GetCameraY>(table, Global, "GetCameraY", "");
    BindNative<&GetCameraDistance>(table, Global, "GetCameraDistance", "");
    BindNative<&GetCameraViewMode>(table, Global, "GetCameraViewMode", "");
    BindNative<&GetCameraAlphaAngle>(table, Global, "GetCameraAlphaAngle", "");
    BindNative<&GetCameraViewAngle>(table, Global, "GetCameraViewAngle", "");
    BindNative<&ShowWorld>(table, Global, "ShowWorld", "int");
    BindNative<&EnableCameraMovement>(table, Global, "EnableCameraMovement", "int");
    BindNative<&EnableInterface>(table, Global, "EnableInterface", "int");
    // Names cross over here: the script's ShowInterface is the version without delay, while the
    // function called ShowInterface serves ShowInterface2. The parameter lists differ accordingly.
    BindNative<&ShowInterfaceNow>(table, Global, "ShowInterface", "int");
    BindNative<&ShowInterface>(table, Global, "ShowInterface2", "int,int");
    BindNative<&ShowBlackBordersNow>(table, Global, "ShowInterfaceBlackBorders", "int,int,int,int,int");
    BindNative<&ShowBlackBorders>(table, Global, "ShowInterfaceBlackBorders2", "int,int,int,int,int,int,int");
    BindNative<&IsInterfacePanelShown>(table, Global, "IsInterfacePanelShown", "");
    BindNative<&ShowInterfacePanel>(table, Global, "ShowInterfacePanel", "int");
    BindNative<&ShowInterfacePanel2>(table, Global, "ShowInterfacePanel2", "int,int");
}
