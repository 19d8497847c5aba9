/*
 * Drives the interface once per frame and keeps the screen size it works with. Constructing the
 * object makes it current, installs the input router and starts the interface; destroying it takes
 * these back. Step copies the size and the device readings into the shared interface state, lets
 * the camera and window steps work on that state, and returns any changed pointer position to the
 * input module. The size lives outside the object, so it can be set before one exists.
 */
#include "ui/CGameInterface.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "graphics/camera/CProjection.h"
#include "script/natives/CampaignState.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceTimers.h"
#include "ui/MenuScreens.h"
#include "world/CMiniMapView.h"
#include "world/MiniMap.h"

#include <atomic>

namespace
{
std::atomic<CGameInterface*> g_current{nullptr};
std::atomic<int32_t> g_screenWidth{0};
std::atomic<int32_t> g_screenHeight{0};
} // namespace

CGameInterface::CGameInterface()
{
    g_current = this;
    SetMenuScreenThread(true);
    SetInputRouter(&RouteInterfaceInput);
    InitGameInterface();
}

CGameInterface::~CGameInterface()
{
    ShutdownGameInterface();
    SetMenuScreenThread(false);
    CGameInterface* self = this;
    // Only the object that is still current clears the pointer and the router, so one made later
    // keeps both. A router installed by somebody else is left in place too. The exchange needs a
    // variable it can overwrite on failure, hence the copy of this.
    if (g_current.compare_exchange_strong(self, nullptr) && GetInputRouter() == &RouteInterfaceInput)
        SetInputRouter(nullptr);
}

CGameInterface* CGameInterface::Current()
{
    return g_current;
}

int32_t CGameInterface::Step(int32_t flags)
{
    InterfaceState& s = GetInterfaceState();
    s.width = g_screenWidth;
    s.height = g_screenHeight;
    ShowDeferredMenuScreen();
    ProcessPendingMissionLoads();
    if ((s.flags & InterfaceFlag::LockedCamera) != 0 && CProjection::GetCurrentViewIndex() >= 0 &&
        (s.flags & InterfaceFlag::NoCameraMovement) == 0)
        CProjection::SetCameraView(-1.0f, -1.0f, -1.0f, s.lockedCameraAngle, -1.0f, 0, 1);
    ShowPendingStatusText();

    // The player's options steer the devices.
    const InterfaceOptionsState& options = InterfaceOptions();
    // Applied before DInputStep, so a changed option already counts for this frame's movement. A
    // sensitivity of 0 or less leaves the input module's setting as it is.
    SetReverseMouse(options.reverseMouse);
    if (options.sensitivity > 0.0f)
        SetMouseSensitivity(options.sensitivity);
    DInputStep(static_cast<uint32_t>(flags));

    const InputState& input = GetInputState();
    // Kept unchanged for the comparison after the camera steps: if 640 was read and a step set
    // s.mouseX to 600, the position is sent back.
    const int32_t readX = GetMouseX();
    const int32_t readY = GetMouseY();
    s.mouseX = readX;
    s.mouseY = readY;
    s.wheel = input.z;
    s.buttons = input.flags;
    s.cursorOverride = 80;
    DropClosedMessageBoxes();
    StepTalkMode();
    StepObjectivesBlink();

    ReportCameraMove();
    StepMouseCameraControl();
    StepCameraMotion();
    // A pointer the step held or clamped goes back to the input module (which otherwise keeps its eighths of a
    // pixel).
    if (s.mouseX != readX || s.mouseY != readY)
        SetMousePosition(s.mouseX, s.mouseY);
    // Comes after the write-back, so a position set by the camera steps is brought within the
    // screen as well.
    ClampMousePosition(g_screenWidth, g_screenHeight);
    StepMessagesAndMusic();

    // The minimap: its view follows the camera every frame, and while the game is paused (no tick refreshes it) the
    // picture is refreshed every eleventh frame.
    constexpr uint32_t MiniMapPeriod = 11;
    if (CGame::GetState() < CGame::StateFrontEnd)
    {
        // Read once, so both uses below see the same frame number. While paused, the picture is
        // refreshed at frames 0, 11, 22 and so on.
        const uint32_t frame = g_nFrameCounter;
        MiniMapFollowCamera(frame);
        if (IsGamePaused() != 0 && frame % MiniMapPeriod == 0)
            MiniMapStep();
    }
    StepDelayedWork();
    return CIfDesktop::BroadcastTimer();
}

float CGameInterface::GetScreenWidth() const
{
    return static_cast<float>(g_screenWidth.load());
}

float CGameInterface::GetScreenHeight() const
{
    return static_cast<float>(g_screenHeight.load());
}

void SetInterfaceScreenSizeOnly(int32_t width, int32_t height)
{
    g_screenWidth = width;
    g_screenHeight = height;
}

void SetInterfaceScreenSize(int32_t width, int32_t height)
{
    g_screenWidth = width;
    g_screenHeight = height;
    // A new size ends the game-end answers and any camera suspension.
    constexpr uint32_t Cleared = (1u << 21) | (1u << 22) | InterfaceFlag::CamerasSuspended;
    // Clears just these bits and keeps the other interface flags; SetInterfaceScreenSizeOnly
    // leaves all of them alone.
    GetInterfaceState().flags &= ~Cleared;
}

int32_t GetInterfaceScreenWidth()
{
    return g_screenWidth;
}

int32_t GetInterfaceScreenHeight()
{
    return g_screenHeight;
}
