/*
 * Keeps the state of the game interface and turns mouse and key input into camera motion, cursors,
 * status text and changes of interface mode. Each step of the mouse control first lets drags use
 * up pointer movement, then derives scroll values from the screen edges or the middle-button pan;
 * the motion step combines those values with the camera keys and pushes the current view. Asking
 * for the cursor also passes the pointer on, either to the controller over the map or to the
 * desktop. Nearly everything works on one shared state object without a lock, while the status
 * text has its own mutex so that other threads can set it. A mode change clears what is left of
 * the old mode before it loads the interface of the new one.
 */
#include "ui/InterfaceControl.h"
#include "ui/CommandLine.h"
#include "ui/InGameMenu.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LevelTransfer.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/terrain/TerrainPick.h"
#include "objects/CMapObject.h"
#include "players/CLocalPlayer.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceTimers.h"
#include "ui/MenuScreens.h"
#include "ui/KeyBindingTable.h"
#include "ui/LocalPlayerInput.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace
{
InterfaceState g_state;
UiHooks g_hooks;
// An explicitly set controller goes before the default one; GetInterfaceController makes the
// choice.
CInterfaceController* g_controller = nullptr;
CLocalPlayerInput g_defaultController;

// The status line: the message window, the pending text, the base text and the text the line shows, kept by any
// thread under the mutex. Other threads never touch the line's control itself.
std::mutex g_statusMutex;
CIfDialog* g_messageWindow = nullptr;
// Mirrors whether the message window has a status line, so that SetStatusText can decide without
// touching the control.
bool g_hasStatusLine = false;
CWStr g_pendingStatus;
bool g_statusPending = false;
CWStr g_baseStatus;
CWStr g_shownStatus;

constexpr int32_t StatusLineControl = 8484;
// About one thirtieth: a drag of 30 pixels gives 1.0 and one of 15 pixels gives 0.5.
constexpr float DragUnit = 0.033333335f;
// As an override this means that none is set; as an answer it means that the cursor is left open.
constexpr int32_t CursorUndecided = 80;
constexpr int32_t CursorRotate = 3;
constexpr int32_t CursorPan = 0;

namespace Command
{
constexpr int32_t CameraLeft = 197;
constexpr int32_t CameraRight = 198;
constexpr int32_t CameraUp = 199;
constexpr int32_t CameraDown = 200;
constexpr int32_t CameraZoomIn = 201;
constexpr int32_t CameraZoomOut = 202;
constexpr int32_t CameraAngleUp = 203;
constexpr int32_t CameraAngleDown = 204;
constexpr int32_t CameraRotateLeft = 205;
constexpr int32_t CameraRotateRight = 206;
} // namespace Command

// Call with g_statusMutex held, since it reads g_messageWindow.
CIfControl* StatusLine()
{
    return g_messageWindow != nullptr ? g_messageWindow->GetControl(StatusLineControl) : nullptr;
}

bool MenuScene()
{
    return g_bMenuScene.load() != 0;
}

// One axis of the edge scroll: the graded value and the pointer kept on the screen.
float EdgeScroll(int32_t& position, int32_t size)
{
    // Before the interface knows its screen there is no edge.
    if (size <= 0)
        return 0.0f;
    // The outer eighth of each side grades the value. For a size of 800 the margin is 100:
    // position 50 gives -0.5, 100 to 700 give 0, 750 gives 0.5 and 799 gives 1. Exactly -1 or 1
    // comes only from the outermost pixels, and StepCameraMotion relies on that.
    const int32_t margin = size / 8;
    if (position < 1)
    {
        position = 0;
        return -1.0f;
    }
    if (position < margin)
        return static_cast<float>(position - margin) / static_cast<float>(margin);
    // Below a size of 8 the margin is 0; leaving here keeps the division further down from
    // dividing by it.
    if (margin <= 0 && position < size - 1)
        return 0.0f;
    if (position < 7 * size / 8)
        return 0.0f;
    if (position < size - 1)
        return static_cast<float>(position - 7 * size / 8) / static_cast<float>(margin);
    position = size - 1;
    return 1.0f;
}

bool CameraWorkBlocked(bool modal)
{
    const InterfaceState& s = g_state;
    return s.mode > InterfaceMode::Editor || (s.flags & InterfaceFlag::CamerasSuspended) != 0 || modal ||
           (s.flags & InterfaceFlag::NoCameraMovement) != 0 || MenuScene();
}

// The view under a drag's press position (covered or absent: -1).
int32_t DragView(int32_t buttonMask, int32_t& pressX, int32_t& pressY)
{
    // The press position decides, not the present one, so a drag that began on the map stays with
    // its view when the pointer moves over a window.
    if (GetMouseDragStart(buttonMask, &pressX, &pressY) == 0)
        return -1;
    return GameViewFromPoint(pressX, pressY);
}

void RightButtonRotation()
{
    InterfaceState& s = g_state;
    int32_t pressX = 0;
    int32_t pressY = 0;
    const int32_t view = DragView(InputFlag::RightButton, pressX, pressY);
    if (view >= 0)
    {
        const int32_t dx = s.mouseX - pressX;
        const int32_t dy = s.mouseY - pressY;
        if ((s.flags & InterfaceFlag::LockedCamera) == 0)
        {
            // Sideways movement turns the view: 60 pixels give about 2.0. The pointer then goes
            // back to the press position, so the distance just used is not left to be counted
            // again.
            CProjection::Rotate(view, static_cast<float>(dx) * DragUnit);
            if (dx != 0)
            {
                s.cursorOverride = CursorRotate;
                s.mouseX = pressX;
                s.rotationHold = true;
            }
        }
        else
            s.mouseX = pressX;
        // Vertical movement drives a single axis and the other gets an explicit zero. With
        // automatic zoom it is tilt with the sign turned round; otherwise it is zoom while the
        // left button is held too, and tilt without it.
        const float drag = static_cast<float>(dy) * DragUnit;
        if ((s.flags & InterfaceFlag::AutoZoom) != 0)
        {
            CProjection::Zoom(view, 0.0f);
            CProjection::Tilt(view, -drag);
        }
        else if ((s.buttons & InputFlag::LeftButton) != 0)
        {
            CProjection::Zoom(view, drag);
            CProjection::Tilt(view, 0.0f);
        }
        else
        {
            CProjection::Zoom(view, 0.0f);
            CProjection::Tilt(view, drag);
        }
        s.mouseY = pressY;
    }
    // Once a drag has turned the view, the rotation cursor stays until the right button is
    // released, even in frames without sideways movement. This runs outside the view test so that
    // a release is noticed in any case.
    if ((s.buttons & InputFlag::RightButton) == 0)
        s.rotationHold = false;
    else if (s.rotationHold)
        s.cursorOverride = CursorRotate;
}

void PlacementRotation()
{
    InterfaceState& s = g_state;
    CInterfaceController* controller = GetInterfaceController();
    int32_t pressX = 0;
    int32_t pressY = 0;
    // The drag start must be asked before the view test, because it fills in the press position
    // used there. When any condition fails the collected distance is dropped, so a new drag starts
    // from zero.
    if (controller == nullptr || GetMouseDragStart(InputFlag::LeftButton, &pressX, &pressY) == 0 ||
        controller->IsPlacing() == 0 || GameViewFromPoint(pressX, pressY) < 0)
    {
        s.placementAccumulator = 0.0f;
        return;
    }
    s.placementAccumulator += static_cast<float>(s.mouseX - pressX);
    s.mouseX = pressX;
    s.mouseY = pressY;
    // Movement adds up over several frames and one call turns by one step at most. With a
    // threshold of 20, two moves of 12 pixels make 24 and turn once; the surplus of 4 is dropped.
    if (std::fabs(s.placementAccumulator) > s.placementRotationThreshold)
    {
        if (s.placementAccumulator > 0.0f)
            controller->RotatePlacementRight();
        else
            controller->RotatePlacementLeft();
        s.placementAccumulator = 0.0f;
    }
}

void MiddleButtonPan()
{
    InterfaceState& s = g_state;
    if ((s.flags & InterfaceFlag::NoCameraMovement) != 0 || (s.buttons & InputFlag::MiddleButton) == 0)
    {
        s.panLatch = false;
        return;
    }
    // The view under the press is checked only until the pan takes hold. After that the pan lasts
    // until the button is released or camera movement is blocked.
    if (!s.panLatch)
    {
        int32_t pressX = 0;
        int32_t pressY = 0;
        if (DragView(InputFlag::MiddleButton, pressX, pressY) < 0)
            return;
        s.panLatch = true;
        s.panAnchorX = static_cast<int16_t>(pressX);
        s.panAnchorY = static_cast<int16_t>(pressY);
    }
    // The pan reaches a fifteenth of the screen width in both directions. At a width of 1500 that
    // is 100 pixels, so 50 pixels right of the anchor scroll at half of panFactor. Widths under 15
    // would give a zero divisor and are left out.
    const int32_t r = s.width / 15;
    if (r <= 0)
        return;
    s.mouseX = std::clamp(s.mouseX, std::max(s.panAnchorX - r, 0), std::min(s.panAnchorX + r, s.width - 1));
    s.mouseY = std::clamp(s.mouseY, std::max(s.panAnchorY - r, 0), std::min(s.panAnchorY + r, s.height - 1));
    s.scrollX = static_cast<float>(s.mouseX - s.panAnchorX) * s.panFactor / static_cast<float>(r);
    s.scrollY = static_cast<float>(s.mouseY - s.panAnchorY) * s.panFactor / static_cast<float>(r);
    s.cursorOverride = CursorPan;
}

void EdgeScrollStep(bool modal)
{
    InterfaceState& s = g_state;
    // The edge values are worked out even when mouse scrolling is off, because EdgeScroll also
    // holds the pointer on the screen; they are zeroed afterwards.
    s.scrollX = EdgeScroll(s.mouseX, s.width);
    s.scrollY = EdgeScroll(s.mouseY, s.height);
    if ((s.flags & InterfaceFlag::NoMouseScroll) != 0 || modal)
        s.scrollX = s.scrollY = 0.0f;
}

void ClampPointer()
{
    InterfaceState& s = g_state;
    // Without a known size the upper bound would be -1, below the lower one, which std::clamp does
    // not allow.
    if (s.width <= 0 || s.height <= 0)
        return;
    s.mouseX = std::clamp(s.mouseX, 0, s.width - 1);
    s.mouseY = std::clamp(s.mouseY, 0, s.height - 1);
}

void RegisterVar(CConsoleVar& entry, const char* help)
{
    entry.SetHelp(help);
    RegisterConsoleVar(entry);
}

} // namespace

void SetUiHooks(const UiHooks& hooks)
{
    g_hooks = hooks;
}

const UiHooks& GetUiHooks()
{
    return g_hooks;
}

InterfaceState& GetInterfaceState()
{
    return g_state;
}

void ResetInterfaceState()
{
    // Assigned in place: the console variables hold addresses of fields in this object, so it must
    // not be replaced by another one.
    g_state = InterfaceState{};
    ResetInterfaceSavedValues();
    SetCompassBox({});
    ResetPanelSlideTick();
    g_controller = nullptr;
    const std::lock_guard lock(g_statusMutex);
    g_messageWindow = nullptr;
    g_hasStatusLine = false;
    g_pendingStatus = CWStr();
    g_statusPending = false;
    g_baseStatus = CWStr();
    g_shownStatus = CWStr();
}

void SetInterfaceController(CInterfaceController* controller)
{
    g_controller = controller;
}

CInterfaceController* GetInterfaceController()
{
    if (g_controller != nullptr)
        return g_controller;
    // The default controller is offered only while a local player exists, so callers must be ready
    // for null.
    return CGame::GetLocalController() != nullptr ? &g_defaultController : nullptr;
}

void RegisterGameInterfaceConsoleEntries()
{
    RegisterMenuConsoleEntries();
    // The variables below are bound to the fields themselves, so a console change takes effect at
    // the next read without any notice.
    InterfaceState& s = g_state;
    CConsoleVar flags;
    flags.InitDword(ConsoleNames::InterfaceFlags, &s.flags);
    RegisterVar(flags, "The interface's flag word (bit 15 locks the camera).");
    CConsoleVar angle;
    angle.InitFloat(ConsoleNames::InterfaceLockedCameraAngle, &s.lockedCameraAngle);
    RegisterVar(angle, "The camera's yaw while the camera is locked.");
    CConsoleVar pan;
    pan.InitFloat(ConsoleNames::InterfacePanFactor, &s.panFactor);
    RegisterVar(pan, "Camera speed of the middle-button pan at its full reach.");
    CConsoleVar wheel;
    wheel.InitInt(ConsoleNames::InterfaceWheelUnit, &s.wheelUnit);
    wheel.SetRange(1, 100000);
    RegisterVar(wheel, "Wheel delta for one unit of zoom.");
    CConsoleVar threshold;
    threshold.InitFloat(ConsoleNames::InterfacePlacementRotation, &s.placementRotationThreshold);
    RegisterVar(threshold, "Pixels of sideways drag that turn a placement one step.");
    CConsoleVar startupProfile;
    startupProfile.InitInt(ConsoleNames::InterfaceStartupProfile, &s.startupProfile);
    startupProfile.SetRange(0, 1);
    RegisterVar(startupProfile, "1: the last profile loads at start-up; 0: it loads with the main menu first.");
}

void SetMessageWindow(CIfDialog* window)
{
    const std::lock_guard lock(g_statusMutex);
    g_messageWindow = window;
    CIfControl* line = StatusLine();
    g_hasStatusLine = line != nullptr;
    // Takes over what the new line already shows, so SetStatusText can compare it with the base
    // text. A text still pending stays pending and goes to the new window.
    g_shownStatus = line != nullptr ? line->GetText() : CWStr();
}

CIfDialog* GetMessageWindow()
{
    const std::lock_guard lock(g_statusMutex);
    return g_messageWindow;
}

int32_t SetStatusText(const CWStr& text, int32_t overlay)
{
    const std::lock_guard lock(g_statusMutex);
    if (!g_hasStatusLine)
        return 0;
    bool show = true;
    CWStr shown;
    if (overlay != 0)
    {
        // A temporary text on show keeps showing; the new base text comes back after it.
        show = (g_statusPending ? g_pendingStatus : g_shownStatus) == g_baseStatus;
        shown = text;
        g_baseStatus = text;
    }
    else
        shown = text.IsEmpty() ? g_baseStatus : text;
    if (show)
    {
        g_pendingStatus = shown;
        g_statusPending = true;
    }
    return 1;
}

void ShowPendingStatusText()
{
    // The pending text is picked up under the mutex that other threads write it under.
    const std::lock_guard lock(g_statusMutex);
    if (!g_statusPending)
        return;
    // The mutex is not recursive and stays locked during SetText, so nothing called from there may
    // set or read the status text through these functions.
    g_statusPending = false;
    g_shownStatus = g_pendingStatus;
    if (CIfControl* line = StatusLine())
        line->SetText(g_shownStatus);
}

int32_t GameViewFromPoint(int32_t x, int32_t y)
{
    // Looks at three views at most, the highest index first, so a later view wins where two
    // overlap. Right and bottom edges lie outside a view.
    const int32_t count = std::min(CProjection::GetViewCount(), 3);
    for (int32_t i = count - 1; i >= 0; --i)
    {
        const CView* view = CProjection::GetView(i);
        if (view == nullptr || view->active == 0)
            continue;
        const CViewRect& r = view->rect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        // A window over the point hides the map: the answer is then -1, and views further down are
        // not tried.
        return CIfDesktop::TopWindowFromPoint(x, y) != nullptr ? -1 : i;
    }
    return -1;
}

namespace
{
// The modal dialog that has the focus (the focus window or the root of its parent chain), or null.
CIfDialog* FocusedModalDialog()
{
    CIfWindow* focus = CIfDesktop::GetFocusWindow();
    if (focus == nullptr)
        return nullptr;
    // The focus often sits on a child control, so the root of its chain is tried as well. The cast
    // is valid only after IsDialog has been checked.
    for (CIfWindow* window : {focus, CIfWindow::GetRootWindow(focus)})
    {
        if (window != nullptr && window->IsDialog() != 0 && static_cast<CIfDialog*>(window)->IsModal() != 0)
            return static_cast<CIfDialog*>(window);
    }
    return nullptr;
}
} // namespace

bool IsModalDialogFocused()
{
    return FocusedModalDialog() != nullptr;
}

void CloseMessageBoxesAndModal(int32_t all)
{
    InterfaceState& s = g_state;
    // Closing may change the lists: close a copy.
    const std::vector<CIfWindow*> boxes = s.messageBoxes;
    // The two lists run in parallel by index and have to be emptied together. They are empty
    // before the first dialog ends, so code reached from EndDialog finds no stale entries.
    s.messageBoxes.clear();
    s.messageBoxKinds.clear();
    for (CIfWindow* box : boxes)
        if (box != nullptr && box->IsDialog() != 0 && box->IsOpen() != 0)
            static_cast<CIfDialog*>(box)->EndDialog(-1);
    ReleaseUnlistedMessageBoxes();
    constexpr int32_t KeptKind = 0x100028;
    // The focus is asked after the boxes are closed, so this finds the modal dialog that has it by
    // then. One of the kept kind survives unless all is set.
    if (CIfDialog* modal = FocusedModalDialog(); modal != nullptr && (all != 0 || modal->GetDialogKind() != KeptKind))
        modal->EndDialog(-1);
}

void RequestGameEndAnswerFlag(int32_t flag)
{
    // Sets bit 22 for a non-zero flag and bit 21 for zero. The other bit is not cleared, so both
    // can be set after two calls.
    g_state.flags |= flag != 0 ? (1u << 22) : (1u << 21);
}

void StepMouseCameraControl()
{
    InterfaceState& s = g_state;
    const bool modal = IsModalDialogFocused();
    if (CameraWorkBlocked(modal))
    {
        // A blocked camera drops a running pan, which then has to begin again with a fresh check
        // of its press position. Outside the menu scene the pointer is still kept on the screen.
        s.panLatch = false;
        if (!MenuScene())
        {
            EdgeScrollStep(modal);
            ClampPointer();
        }
        return;
    }
    // The drags come first because they may put the pointer back to its press position, and the
    // edge scroll must see that corrected place. A latched pan has already set the scroll values,
    // so the edge step must not overwrite them.
    RightButtonRotation();
    PlacementRotation();
    MiddleButtonPan();
    if (!s.panLatch)
        EdgeScrollStep(modal);
    ClampPointer();
}

void ReportCameraMove()
{
    InterfaceState& s = g_state;
    const int32_t view = CProjection::GetCurrentViewIndex();
    std::array<float, 5> camera = {};
    if (view < 0 || CGame::GetState() >= CGame::StateFrontEnd ||
        !CProjection::GetCameraView(camera[0], camera[1], camera[2], camera[3], camera[4], view))
    {
        // No view has index -1, so the next readable camera counts as moved and is reported.
        s.seenCameraView = -1;
        return;
    }
    // The values are compared exactly, so the smallest change counts. They are stored even when
    // there is no controller, and such a move is not reported later.
    const bool moved = view != s.seenCameraView || camera != s.seenCamera;
    s.seenCameraView = view;
    s.seenCamera = camera;
    CInterfaceController* controller = GetInterfaceController();
    if (moved && controller != nullptr)
        controller->OnViewMoved();
}

void StepCameraMotion()
{
    InterfaceState& s = g_state;
    const int32_t view = CProjection::GetCurrentViewIndex();
    if (s.mode > InterfaceMode::Editor || (s.flags & InterfaceFlag::CamerasSuspended) != 0 || view < 0 || MenuScene())
        return;
    CInterfaceController* controller = GetInterfaceController();
    if (controller != nullptr && controller->IsBoxSelecting() != 0)
    {
        // While a selection box is drawn the view gets a zero push and the camera keys are
        // skipped.
        CProjection::Push(view, 0.0f, 0.0f);
        return;
    }
    const bool held = (s.flags & InterfaceFlag::NoCameraMovement) != 0 || IsModalDialogFocused();
    const InterfaceOptionsState& options = InterfaceOptions();
    const float keySpeed = options.keyboardScroll;
    float x = 0.0f;
    float y = 0.0f;
    // Graded edge values alone do not scroll; one axis must be at its full value first. Then the
    // other joins in with its grade, so -1 and 0.5 scroll diagonally. The comparison is exact
    // because EdgeScroll returns these values as constants. Mouse scrolling goes before the keys.
    if (s.panLatch || std::fabs(s.scrollX) == 1.0f || std::fabs(s.scrollY) == 1.0f)
    {
        if (!held)
        {
            x = s.scrollX * options.mouseScroll;
            y = s.scrollY * options.mouseScroll;
        }
    }
    else if (!held)
    {
        if (IsCommandKeyDown(Command::CameraLeft) != 0)
            x = -keySpeed;
        else if (IsCommandKeyDown(Command::CameraRight) != 0)
            x = keySpeed;
        if (IsCommandKeyDown(Command::CameraUp) != 0)
            y = -keySpeed;
        else if (IsCommandKeyDown(Command::CameraDown) != 0)
            y = keySpeed;
    }
    // Pushed in every case that gets here, with zeros when movement is held, before the held
    // camera leaves the function.
    CProjection::Push(view, x, y);
    if (held)
        return;
    const bool autoZoom = (s.flags & InterfaceFlag::AutoZoom) != 0;
    // One of these key actions is carried out per step, the first that matches. Automatic zoom
    // turns the zoom keys into tilt with the opposite sign, and rotation comes last and needs an
    // unlocked camera.
    if (IsCommandKeyDown(Command::CameraZoomIn) != 0)
    {
        if (autoZoom)
            CProjection::Tilt(view, keySpeed);
        else
            CProjection::Zoom(view, -keySpeed);
    }
    else if (IsCommandKeyDown(Command::CameraZoomOut) != 0)
    {
        if (autoZoom)
            CProjection::Tilt(view, -keySpeed);
        else
            CProjection::Zoom(view, keySpeed);
    }
    else if (IsCommandKeyDown(Command::CameraAngleUp) != 0)
        CProjection::Tilt(view, -keySpeed);
    else if (IsCommandKeyDown(Command::CameraAngleDown) != 0)
        CProjection::Tilt(view, keySpeed);
    else if ((s.flags & InterfaceFlag::LockedCamera) == 0)
    {
        if (IsCommandKeyDown(Command::CameraRotateLeft) != 0)
            CProjection::Rotate(view, -keySpeed);
        else if (IsCommandKeyDown(Command::CameraRotateRight) != 0)
            CProjection::Rotate(view, keySpeed);
    }
}

void DropClosedMessageBoxes()
{
    InterfaceState& s = g_state;
    for (size_t i = 0; i < s.messageBoxes.size();)
    {
        CIfWindow* box = s.messageBoxes[i];
        if (box != nullptr && box->IsOpen() != 0)
        {
            ++i;
            continue;
        }
        // The index stays put after an erase because the next box has moved into its place. The
        // kind at the same index goes too, or the remaining kinds would belong to the wrong boxes.
        s.messageBoxes.erase(s.messageBoxes.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < s.messageBoxKinds.size())
            s.messageBoxKinds.erase(s.messageBoxKinds.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ReleaseUnlistedMessageBoxes();
}

int32_t GetPanAnchor(int16_t* anchor)
{
    // The anchor is written whether or not a pan is running; the return value tells if it is in
    // use.
    if (anchor != nullptr)
    {
        anchor[0] = g_state.panAnchorX;
        anchor[1] = g_state.panAnchorY;
    }
    return g_state.panLatch ? 1 : 0;
}

namespace
{

// The pointer over a view: the cell the renderer picked becomes the cursor's map point, the local player follows the
// held button or the hover, and a left drag from its press point.
void FollowPointerOnMap(CInterfaceController& controller)
{
    InterfaceState& s = g_state;
    const TerrainPickState& pick = TerrainPick();
    // The cursor point must be set first, because the held button and the drag below both pass it
    // on.
    s.cursorPoint = MapPointOfCell(pick.x, pick.y, pick.level);
    if ((s.buttons & InputFlag::LeftButton) != 0)
        controller.OnLeftButtonHeld(s.cursorPoint);
    else
        controller.OnMouseUpdate(s.buttons);
    int32_t pressX = 0;
    int32_t pressY = 0;
    if (GetMouseDragStart(InputFlag::LeftButton, &pressX, &pressY) == 0 || !s.leftPress.IsStored())
        return;
    // A cell is 256 units wide, so x values 512 and 700 both lie in cell 2. With something
    // selected, a drag that has not left its first cell is not passed on; with no selection it is.
    const bool sameCell = (s.cursorPoint.x >> 8) == (s.leftPress.x >> 8) &&
                          (s.cursorPoint.y >> 8) == (s.leftPress.y >> 8) && s.cursorPoint.z == s.leftPress.z;
    if (sameCell && InterfaceService().GetSelectionType() != 0)
        return;
    controller.OnMouseDrag(s.leftPress, s.cursorPoint, s.buttons);
}

} // namespace

// More than a query: it passes the pointer to the controller or the desktop as a side effect, so a
// second call in the same frame would deliver the movement twice. A disabled interface and an
// override both end it before that.
int32_t GetInterfaceCursor()
{
    const InterfaceState& s = g_state;
    if ((s.flags & InterfaceFlag::Disabled) != 0)
        return CIfDesktop::CursorArrow;
    if (s.cursorOverride != CursorUndecided)
        return s.cursorOverride;
    CInterfaceController* controller = GetInterfaceController();
    if (CGame::GetState() < CGame::StateFrontEnd && !MenuScene() && controller != nullptr)
    {
        int32_t view = GameViewFromPoint(s.mouseX, s.mouseY);
        // A button pressed on the map keeps the pointer with the map even over a window. The value
        // 3 lies beyond the indices GameViewFromPoint returns and merely has to pass the test for
        // 0 or more.
        if (((s.buttons & InputFlag::LeftButton) != 0 && s.leftPress.IsStored()) ||
            ((s.buttons & InputFlag::MiddleButton) != 0 && s.middlePress.IsStored()) ||
            ((s.buttons & InputFlag::RightButton) != 0 && s.rightPress.IsStored()))
            view = 3;
        const bool captured = CIfDesktop::GetFocusWindow() != nullptr && CIfDesktop::GetCapture() != 0;
        if ((view >= 0 && !captured) || controller->IsBoxSelecting() != 0)
        {
            FollowPointerOnMap(*controller);
            return CursorUndecided;
        }
    }
    const int32_t cursor = CIfDesktop::OnMouseMove(s.mouseX, s.mouseY, s.buttons);
    return cursor == CursorUndecided ? CIfDesktop::CursorArrow : cursor;
}

int32_t GetMapCursor(CRefObject* object, int32_t x, int32_t y)
{
    constexpr int32_t NothingCursor = 25;
    CLocalPlayer* local = CGame::GetLocalController();
    if (local == nullptr)
        return NothingCursor;
    // A map object that qualifies goes before the cell under it; negative coordinates mean that
    // there is no cell.
    if (auto* mapObject = dynamic_cast<CMapObject*>(object); mapObject != nullptr && mapObject->IsNetObject())
        return static_cast<int32_t>(local->GetCursorAtObject(mapObject, 0));
    if (x >= 0 && y >= 0)
        return static_cast<int32_t>(local->GetCursorAtCell(x, y));
    return NothingCursor;
}

void InstallInterfaceGraphicsHooks(GraphicsHooks& hooks)
{
    hooks.interfaceFlags = []
    {
        return g_state.flags;
    };
    hooks.clearInterfaceFlags = [](uint32_t bits)
    {
        g_state.flags &= ~bits;
    };
    hooks.drawGameInterface = &DrawGameInterface;
    hooks.getInterfaceCursor = &GetInterfaceCursor;
    hooks.getMapCursor = &GetMapCursor;
    hooks.getPanAnchor = &GetPanAnchor;
    hooks.getMouseButtons = []() -> uint32_t
    {
        // Reads the input state directly and leaves out the middle button, unlike the buttons kept
        // in g_state.
        return GetInputState().flags & (InputFlag::LeftButton | InputFlag::RightButton);
    };
    hooks.showWorldLevel = &RequestWorldLevel;
}

uint32_t MenuScreenOnReturn(uint32_t pending, bool levelTransfer, int32_t keepScreen, bool lobbyGame)
{
    constexpr uint32_t KeepBit = 0x10000;
    // The low byte holds the screen, the next byte the page, and the upper 16 bits are passed
    // through in every branch.
    const uint32_t screen = pending & 0xFF;
    const uint32_t page = (pending >> 8) & 0xFF;
    const uint32_t high = pending & 0xFFFF0000u;
    if (screen == 0 || screen == 1)
        return pending;
    // Tested before the keep bit, so a level transfer wins over it. Only the screen byte changes:
    // 0xFF05 becomes 0xFF09.
    if (levelTransfer)
        return (pending & ~0xFFu) | 9;
    if ((pending & KeepBit) != 0)
        return pending;
    if (page == 0)
        return high | (screen == 21 ? 21 : 3);
    if (page != 255)
        return high | 1;
    if (keepScreen != 0)
        return pending;
    // Reached with page 255 and no screen to keep: 0xFF05 becomes 0xFF0C after a lobby game and
    // 0xFF04 otherwise.
    return high | (255u << 8) | (lobbyGame ? 12 : 4);
}

void SetInterfaceMode(int32_t mode, int32_t load, int32_t keepScreen)
{
    InterfaceState& s = g_state;
    ResetGameEndState();
    for (CIfWindow* box : s.messageBoxes)
        if (box != nullptr && box->IsDialog() != 0 && box->IsOpen() != 0)
            static_cast<CIfDialog*>(box)->EndDialog(-1);
    s.messageBoxes.clear();
    s.messageBoxKinds.clear();
    ReleaseUnlistedMessageBoxes();
    ForgetGameViewsForMode();
    {
        const std::lock_guard lock(g_statusMutex);
        // A text still waiting from the old mode must not appear in the new one.
        g_statusPending = false;
    }
    constexpr uint32_t Cleared = (1u << 10) | (1u << 11) | (1u << 12) | InterfaceFlag::CursorHidden |
                                 InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement | (1u << 26) | (1u << 27);
    s.flags &= ~Cleared;
    s.panLatch = false;
    s.rotationHold = false;
    // Forgotten presses keep a button that is still held from acting as a map drag in the new
    // mode.
    s.leftPress = s.middlePress = s.rightPress = MapPoint{};
    s.musicCountdown = 0;
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    v.delayedPanels.reset();
    v.delayedInterface.reset();
    v.borderStart = 0;
    v.objectivesBlinkStamp = 0;

    if (mode > InterfaceMode::Editor)
    {
        s.flags &= ~InterfaceFlag::CamerasSuspended;
        FollowModeWithViews(mode);
        if ((s.flags & InterfaceFlag::QuitRequested) != 0)
        {
            // When quitting, the interface is taken down and no new one is loaded, so this path
            // sets the mode itself and leaves early.
            s.mode = mode;
            DestroyGameInterface(0);
            if (g_hooks.postQuit != nullptr)
                g_hooks.postQuit();
            return;
        }
        // s.mode still holds the mode being left, which is why it is assigned only at the end.
        // Leaving the editor sets screen 1 and page 0 and keeps the upper bits.
        if (s.mode == InterfaceMode::Editor)
            s.pendingMenuScreen = (s.pendingMenuScreen & 0xFFFF0000u) | 1;
        else
        {
            const bool lobby = g_hooks.isLobbyGame != nullptr && g_hooks.isLobbyGame() != 0;
            const bool transfer = IsLevelTransferPending() != 0;
            const uint32_t pending = s.pendingMenuScreen;
            s.pendingMenuScreen = MenuScreenOnReturn(pending, transfer, keepScreen, lobby);
            // A lobby game that ends without a screen to keep reports its result to the lobby.
            const uint32_t screen = pending & 0xFF;
            // Repeats the conditions of the last branch in MenuScreenOnReturn on the value from
            // before the change, since pendingMenuScreen has already been overwritten.
            const bool reported = screen > 1 && !transfer && (pending & 0x10000) == 0 &&
                                  ((pending >> 8) & 0xFF) == 255 && keepScreen == 0;
            if (lobby && reported && g_hooks.reportLobbyGameResult != nullptr)
                g_hooks.reportLobbyGameResult();
        }
    }
    else
    {
        constexpr uint32_t Panels = 1u << 4;
        constexpr uint32_t UnitsTab = 1u << 5;
        constexpr uint32_t Status = 1u << 6;
        constexpr uint32_t GameStarted = 1u << 16;
        constexpr uint32_t EditorPanel = 1u << 17;
        if (mode == InterfaceMode::Editor)
            s.flags = (s.flags & ~UnitsTab) | Panels | Status | GameStarted | EditorPanel;
        else
            s.flags |= Panels | UnitsTab | Status | GameStarted;
        FollowModeWithViews(mode);
    }
    // Set before loading, so that code reached from LoadInterfaceForMode reads the new mode.
    s.mode = mode;
    ChatTargetIndex() = 0;
    LoadInterfaceForMode(mode, load);
}
