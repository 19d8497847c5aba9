/*
 * Decides who receives an input event: the desktop's windows, the interface controller, or the
 * camera of a game view. RouteInterfaceInput is the way in; it informs the listener, lets
 * RouteWhileDisabled take the event while the interface is disabled, then handles keys and mouse
 * events separately. In a running game without a focus window, the controller is normally asked
 * about a key before the desktop, while mouse events go by the view under the pointer. Button
 * presses, the cursor's map point and the last routed key are kept in the shared InterfaceState,
 * which lets a release find its press.
 */
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "graphics/camera/CProjection.h"
#include "graphics/setup/Screenshots.h"
#include "ui/CGameInterface.h"
#include "ui/CommandLine.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/KeyBindingTable.h"

namespace
{
// Null when nobody listens. The listener is called before any routing, and no answer of its own is
// used.
InterfaceInputListener g_listener = nullptr;

constexpr int32_t SysRq = 0xB7;
constexpr int32_t Grave = 0x29;
// Index given to a release that ends a stored press, wherever the pointer is; not being negative,
// it passes the test that would send the event to the desktop.
constexpr int32_t PseudoView = 3;

namespace Command
{
constexpr int32_t Menu = 207;
constexpr int32_t QuickSave = 210;
constexpr int32_t Pause = 225;
} // namespace Command

namespace Code
{
constexpr int32_t RightDown = 516;
constexpr int32_t RightUp = 517;
constexpr int32_t MiddleDown = 519;
constexpr int32_t MiddleUp = 520;
constexpr int32_t RightClick = 529;
} // namespace Code

bool IsKeyEvent(int32_t code)
{
    return code == InputEventCode::KeyDown || code == InputEventCode::KeyUp;
}

// A command without a row in the shortcut table gives a negative index, which matches no key and
// is kept away from the table lookup.
bool IsBoundTo(int32_t command, int32_t key)
{
    const int32_t row = ShortcutIndex(command);
    return row >= 0 && IsBindingKey(row, key) != 0;
}

bool InGame()
{
    return CGame::GetState() < CGame::StateFrontEnd;
}

bool MenuScene()
{
    return g_bMenuScene.load() != 0;
}

bool FocusCaptures()
{
    return CIfDesktop::GetFocusWindow() != nullptr && CIfDesktop::GetCapture() != 0;
}

int32_t Screenshot()
{
    const UiHooks& hooks = GetUiHooks();
    if (hooks.takeScreenshot != nullptr)
        hooks.takeScreenshot();
    else
        TakeScreenshot();
    return 1;
}

void OpenCommandLine()
{
    if (GetUiHooks().openCommandLine != nullptr)
        GetUiHooks().openCommandLine();
    else
        OpenCommandLineWindow();
}

// The interface disabled: only the talk, pause and quick-save keys and the screenshot act. Answers -1 when the
// event goes on to the usual routing.
int32_t RouteWhileDisabled(int32_t code, const InputEvent& event, uint32_t flags)
{
    // A key code for key events only; for mouse events it is the x position, so the tests of key
    // below are paired with a test of code.
    const int32_t key = event.a;
    if (code == InputEventCode::KeyUp && key == SysRq)
        return Screenshot();
    const bool focus = CIfDesktop::GetFocusWindow() != nullptr;
    if (IsNetGame() != 0 && !focus && code == InputEventCode::KeyDown && key == KeyCode::Return)
    {
        OpenCommandLine();
        return 0;
    }
    CInterfaceController* controller = GetInterfaceController();
    const bool paused = IsGamePaused() != 0;
    // While paused, the controller still gets the pause key, and in a network game the menu key.
    // With a focus window the event then goes on to the usual routing, so that window keeps
    // receiving input; otherwise it ends here.
    if (paused && controller != nullptr)
    {
        if (code == InputEventCode::KeyDown &&
            (IsBoundTo(Command::Pause, key) || (IsNetGame() != 0 && IsBoundTo(Command::Menu, key))))
            controller->OnKeyDown(static_cast<uint32_t>(key), flags);
        return focus ? -1 : 0;
    }
    if (!InGame() || FocusCaptures() || paused)
        return -1;
    if (controller == nullptr)
        return 0;
    const bool release = code == InputEventCode::KeyUp || code == InputEventCode::LeftUp || code == Code::MiddleUp ||
                         code == Code::RightUp;
    if (controller->IsTalking() != 0)
    {
        // The quick-save key is tested first so that its release does not also advance the talk.
        // Escape sends (1, 0), a left button release (0, 1), and another key or button release (0,
        // 0).
        if (code == InputEventCode::KeyUp && IsBoundTo(Command::QuickSave, key))
        {
            if (GetUiHooks().quickSave != nullptr)
                GetUiHooks().quickSave();
            else
                CGame::QuickSave(nullptr, nullptr);
        }
        else if (code == InputEventCode::KeyUp && key == KeyCode::Escape)
            controller->AdvanceTalk(1, 0);
        else if (release)
            controller->AdvanceTalk(0, code == InputEventCode::LeftUp ? 1 : 0);
    }
    else if (code == InputEventCode::KeyUp && key == KeyCode::Escape)
        controller->AdvanceTalk(1, 0);
    return 0;
}

// Keys to the desktop, with the command line and screenshot keys.
int32_t RouteKeyToDesktop(int32_t code, const InputEvent& event, uint32_t flags)
{
    InterfaceState& s = GetInterfaceState();
    if (code == InputEventCode::KeyDown)
    {
        s.lastRoutedKey = static_cast<uint32_t>(event.a);
        return CIfDesktop::RouteInputEvent(code, event, flags);
    }
    if (event.a == Grave && (!InGame() || MenuScene()))
    {
        OpenCommandLine();
        return 1;
    }
    if (event.a == SysRq)
        return Screenshot();
    s.lastRoutedKey = static_cast<uint32_t>(event.a);
    return CIfDesktop::RouteInputEvent(code, event, flags);
}

int32_t RouteKeyInGame(int32_t code, const InputEvent& event, uint32_t flags, CInterfaceController& controller)
{
    InterfaceState& s = GetInterfaceState();
    const uint32_t key = static_cast<uint32_t>(event.a);
    if (code == InputEventCode::KeyDown)
    {
        if (GameViewFromPoint(s.mouseX, s.mouseY) < 0 && CProjection::GetCurrentViewIndex() < 0)
            return RouteKeyToDesktop(code, event, flags);
        // With camera movement off, or in the menu scene, the second condition fails before the
        // controller is called: the press reaches neither it nor the desktop and still counts as
        // handled.
        if (event.a == KeyCode::Return)
            OpenCommandLine();
        else if ((s.flags & InterfaceFlag::NoCameraMovement) == 0 && !MenuScene() &&
                 controller.OnKeyDown(key, flags) == 0)
        {
            s.lastRoutedKey = key;
            CIfDesktop::RouteInputEvent(code, event, flags);
        }
        return 1;
    }
    if (event.a == SysRq)
        return Screenshot();
    // Releases are not held back by NoCameraMovement, so a key pressed before the flag was set can
    // still be let go in the controller.
    if (!MenuScene() && controller.OnKeyUp(key, flags) != 0)
        return 1;
    s.lastRoutedKey = key;
    return CIfDesktop::RouteInputEvent(code, event, flags);
}

// A right click on a view that is not the current one makes it current (an auxiliary view may first exchange its
// world with the main view's).
int32_t SwitchToClickedView(int32_t view)
{
    const InterfaceState& s = GetInterfaceState();
    const UiHooks& hooks = GetUiHooks();
    if ((s.flags & InterfaceFlag::ClickSwapsWorlds) != 0 && view > 0)
    {
        if (hooks.exchangeViewWorlds != nullptr)
            hooks.exchangeViewWorlds(view);
        else
            ExchangeViewWorlds(view, 0);
        // The clicked world is now in the main view, so that is the view to select: a click on
        // view 2 swaps 2 with 0 and goes on with 0.
        view = 0;
    }
    const CView* target = CProjection::GetView(view);
    // Compared by camera, not by index; when it already matches, selection and layout are skipped
    // but the world switch below still runs.
    if (target != nullptr && target->camera != CProjection::GetCurrentView().camera)
    {
        if (hooks.selectView != nullptr)
            hooks.selectView(view);
        else if (CProjection::SelectView(view) != 0)
            LayoutGameViews();
    }
    if (hooks.switchToWorld != nullptr)
        hooks.switchToWorld(view);
    else if (const CGameView* shown = GetGameView(view))
        SwitchToWorld(CGame::GetWorld(shown->GetShownWorldSlot()), view, 1);
    return 1;
}

int32_t RouteMouseToView(int32_t code, const InputEvent& event, uint32_t flags, int32_t view,
                         CInterfaceController& controller)
{
    InterfaceState& s = GetInterfaceState();
    const MapPoint point = s.cursorPoint;
    switch (code)
    {
        case InputEventCode::LeftDown:
            s.leftPress = point;
            return controller.OnLeftButtonDown(point, flags);
        case InputEventCode::LeftUp:
        {
            const int32_t answer = controller.OnLeftButtonUp(point, flags);
            // Cleared only after the controller has answered, so the press point is still stored
            // while it handles the release.
            s.leftPress = MapPoint{};
            return answer;
        }
        case InputEventCode::LeftDoubleClick:
            return controller.OnLeftDoubleClick(point, flags);
        case Code::RightDown:
            s.rightPress = point;
            return controller.OnRightButtonDown(point, flags);
        case Code::RightUp:
        {
            const int32_t answer = controller.OnRightButtonUp(s.rightPress, flags);
            s.rightPress = MapPoint{};
            return answer;
        }
        case Code::MiddleDown:
            s.middlePress = point;
            return 1;
        case Code::MiddleUp:
            s.middlePress = MapPoint{};
            return 1;
        case InputEventCode::Wheel:
            // A zero unit stops here, before it becomes a divisor below.
            if (view < 0 || view == PseudoView || s.wheelUnit == 0)
                return 1;
            // A placement being turned takes the wheel: forward turns it clockwise, backward the other way.
            if (controller.IsRotatingPlacement() != 0)
            {
                if (static_cast<int32_t>(event.c) > 0)
                    controller.RotatePlacementRight();
                else
                    controller.RotatePlacementLeft();
                return 1;
            }
            // The divisors differ in sign: a wheel value of one unit tilts by 1 but zooms by -1.
            if ((s.flags & InterfaceFlag::AutoZoom) != 0)
                CProjection::Tilt(view, static_cast<float>(event.c) / static_cast<float>(s.wheelUnit));
            else
                CProjection::Zoom(view, static_cast<float>(event.c) / static_cast<float>(-s.wheelUnit));
            return 1;
        case Code::RightClick:
        {
            const int32_t current = CProjection::GetCurrentViewIndex();
            if (view == current || current < 0)
                return controller.OnRightClick(point, flags);
            return SwitchToClickedView(view);
        }
        default:
            return 1;
    }
}

} // namespace

int32_t RouteInterfaceInput(int32_t code, const InputEvent& event, uint32_t flags)
{
    if (g_listener != nullptr)
        g_listener(code, event, flags);
    InterfaceState& s = GetInterfaceState();
    if ((s.flags & InterfaceFlag::Disabled) != 0)
    {
        const int32_t answer = RouteWhileDisabled(code, event, flags);
        if (answer >= 0)
            return answer;
    }
    CInterfaceController* controller = GetInterfaceController();
    const bool game = InGame();
    if (IsKeyEvent(code))
    {
        if (CIfDesktop::GetFocusWindow() != nullptr || !game || controller == nullptr)
            return RouteKeyToDesktop(code, event, flags);
        return RouteKeyInGame(code, event, flags, *controller);
    }
    if (!game || MenuScene() || controller == nullptr)
        return CIfDesktop::RouteInputEvent(code, event, flags);
    int32_t view = GameViewFromPoint(event.a, event.b);
    // The release of a stored press is not judged by where the pointer ended up. Pressed on view 0
    // and released over a panel, the lookup gives -1 and this turns it into 3, so the controller
    // hears of the release and the press is cleared.
    if ((code == InputEventCode::LeftUp && s.leftPress.IsStored()) ||
        (code == Code::MiddleUp && s.middlePress.IsStored()) || (code == Code::RightUp && s.rightPress.IsStored()))
        view = PseudoView;
    const bool boxSelecting = controller->IsBoxSelecting() != 0;
    // A running box selection outweighs both tests, so its mouse events keep reaching the
    // controller over windows and outside the views.
    if ((view < 0 || FocusCaptures()) && !boxSelecting)
        return CIfDesktop::RouteInputEvent(code, event, flags);
    return RouteMouseToView(code, event, flags, view, *controller);
}

void SetInterfaceInputListener(InterfaceInputListener listener)
{
    g_listener = listener;
}
