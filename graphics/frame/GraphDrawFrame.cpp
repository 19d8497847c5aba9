// The frame: an interface-only frame while the loading screen is up, else the game's views, then the interface,
// the cursor, the debug screen and the overlays.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CCycleCounter.h"
#include "core/CRefObject.h"
#include "core/Format.h"
#include "graphics/CDebugScreen.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/GraphicsResources.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraScreen.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/FrameSteps.h"
#include "graphics/frame/FrameTimers.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/Screenshots.h"
#include "graphics/setup/TextureCalibration.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainPick.h"
#include "script/natives/CampaignState.h"

#include <algorithm>

namespace
{

constexpr int32_t LeftShift = 0x2A;
constexpr int32_t RightShift = 0x36;
constexpr uint8_t KeyHeld = 0x80;
constexpr float OverlayDepth = 0.001f;
constexpr int32_t StressTextureSize = 64;

// The texture the driver keeps as the last selected one is let go before the frame ends.
void ForgetSelectedTexture()
{
    GraphTextureSetCurrent(nullptr, 0);
}

void EndFrame()
{
    // The selected texture is let go while the frame is still open; the dump and the screenshot
    // come after GraphEndFrame.
    ForgetSelectedTexture();
    GraphDriver.GraphEndFrame(1);
    GraphDriver.GraphResetParticles();
    FrameDumpStep();
    ScreenshotStep();
}

// The loading screen's frame: the interface over the last picture. Answers when its time ends.
uint64_t DrawInterfaceFrame()
{
    const GraphicsHooks& hooks = GetGraphicsHooks();
    hooks.dispatchWindowMessages();
    ++Frame().renderPass;
    if (GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 0.0f, 0) == 0)
        return ReadTimeStampCounter();
    GraphDriver.GraphTextureWrap(1);
    hooks.drawGameInterface();
    GraphDriver.GraphFlushParticles(1, 1);
    hooks.drawDesktop(1);
    GraphDriver.GraphFlushParticles(1, 1);
    // Read before EndFrame, so that ending the frame does not count as frame time.
    const uint64_t end = ReadTimeStampCounter();
    EndFrame();
    return end;
}

// The clear colour of the frame: the fog of the first view that the view loop will draw, when it shows white fog.
void FindClearColor(int32_t current, float* clear)
{
    // Walks the views in the order of DrawViews and stops at the first that can be selected. The
    // two loops must stay alike, or the first view would start on another view's colour. Without
    // white fog the caller's black stays.
    const int32_t count = CProjection::GetViewCount();
    for (int32_t i = 0; i <= count; ++i)
    {
        const int32_t view = i == count ? current : i;
        if (i == current || CProjection::SelectView(view) == 0)
            continue;
        // The light state has to be brought up to date for the view just selected before its fog
        // colour is read.
        GraphUpdateTimeOfDay();
        if (g_nGameState < GameStateFrontEnd && CProjection::GetCurrentViewIndex() >= 0 && GetFogMode() == FogWhite)
            std::copy_n(GetLightState().fogColor, 3, clear);
        break;
    }
    // The search moved the selection, and the caller goes on to work with the current view.
    CProjection::SelectView(current);
}

void ReadMousePoint()
{
    FrameState& frame = Frame();
    int32_t x = 0;
    int32_t y = 0;
    if (!GetGraphicsHooks().getMousePosition(x, y))
    {
        // This point lies left of any rectangle on the screen, so Inside fails and no view begins
        // a terrain pick.
        frame.mouseX = frame.mouseY = NoMousePoint;
        CProjection::SetCursorPos(frame.mouseX, frame.mouseY);
        return;
    }
    // The input layer counts eighths of a pixel.
    x /= 8;
    y /= 8;
    const CameraScreen screen = GetCameraScreen();
    // On a screen 600 pixels high, a raw y of 805 has become 100, the division dropping the rest,
    // and turns into 500 here when scaleY is positive. NoteMouse undoes this step.
    if (screen.scaleY > 0.0f)
        y = GraphDevice().screenHeight - y;
    frame.mouseX = static_cast<float>(x);
    frame.mouseY = static_cast<float>(y);
    CProjection::SetCursorPos(frame.mouseX, frame.mouseY);
}

// The game interface layer, or the desktop's windows.
void DrawInterfaceLayer(bool desktop)
{
    // DrawAfterViews calls this twice, with the game interface before the cursor and the desktop
    // after it, so desktop windows are drawn over the cursor. hideInterface leaves out only the
    // drawing; the fog and wrap settings and the flush stay the same.
    CFrameTimer timer(GetFrameTimers().drawInterface);
    GraphDriver.GraphFog(0);
    GraphDriver.GraphTextureWrap(1);
    if (GetFrameSwitches().hideInterface == 0)
    {
        const GraphicsHooks& hooks = GetGraphicsHooks();
        if (desktop)
            hooks.drawDesktop(1);
        else
            hooks.drawGameInterface();
    }
    GraphDriver.GraphFog(1);
    GraphDriver.GraphFlushParticles(1, 1);
}

void PrintPickedCell()
{
    const GraphicsHooks& hooks = GetGraphicsHooks();
    // Either shift key will do: the two states are merged before the held bit is tested. Cell
    // 26,16 then prints as 0x1A,0x10.
    const bool shift = ((hooks.getKeyState(LeftShift) | hooks.getKeyState(RightShift)) & KeyHeld) != 0;
    const TerrainPickState& pick = TerrainPick();
    if (shift)
        CDebugScreen::PrintAt(3, 8, "X,Y=0x%X,0x%X      ", pick.x, pick.y);
    else
        CDebugScreen::PrintAt(3, 8, "X,Y=%d,%d      ", pick.x, pick.y);
}

// Everything after the views, to the end of the frame; answers when the frame's time ends.
uint64_t DrawAfterViews()
{
    FrameState& frame = Frame();
    const FrameSwitches& switches = GetFrameSwitches();
    FrameTimers& timers = GetFrameTimers();

    for (int32_t i = 0; i < switches.textureStress; ++i)
    {
        CTexture* texture = TextureCreate(StressTextureSize, StressTextureSize, 1, 0, nullptr, -1);
        TextureSelect(texture, 0, 4096);
        TextureRelease(texture);
    }
    Screen().collectedCount = 0;
    const int32_t timeOfDay = GetLightState().timeOfDay;
    for (const CRefCountedPtr<CLensFlare>& flare : GetLevelEnvironment().flares)
    {
        // Both ends count: a flare from 300 to 400 shows at 300 and at 400. A first time later
        // than the last matches no time of day.
        if (flare->firstTime <= timeOfDay && timeOfDay <= flare->lastTime)
            GraphDrawLensFlare(*flare);
    }
    SetWholeScreen();
    DrawInterfaceLayer(false);
    ShowPerformanceReport();
    PrintPickedCell();
    {
        CFrameTimer timer(timers.drawCursor);
        if (switches.cursor3d != 0)
            GraphDrawCursor(frame.picked);
    }
    DrawInterfaceLayer(true);
    {
        CFrameTimer timer(timers.drawDisplay);
        CDebugScreen::Draw();
    }
    // The frame still holds its reference here, so the object is alive when it is handed over;
    // DrawGameFrame releases it after this function returns.
    CProjection::SetPickedObject(frame.picked);
    ClearDrawLists();

    SetWholeScreen();
    GraphDrawLogos();
    GraphDrawWhiteMouse();
    GraphDrawTexelTest();

    // One pixel in the bottom-right corner.
    const float width = static_cast<float>(GraphDevice().screenWidth);
    const float height = static_cast<float>(GraphDevice().screenHeight);
    GraphTextureSelect(GetFrameResources().selection.Get(), 0, 4096);
    GraphDriver.GraphDrawRect(width - 1.0f, width, height - 1.0f, height, 1.0f, 1.0f, 1.0f, 1.0f, 0xFFFFFFFF,
                              OverlayDepth);
    GraphDriver.GraphFlushParticles(1, 1);
    // Ending the frame is left out of the returned time and goes to its own timer, while the
    // caller's startToEnd timer runs on through it.
    const uint64_t end = ReadTimeStampCounter();
    {
        CFrameTimer timer(timers.end);
        EndFrame();
    }
    return end;
}

uint64_t DrawGameFrame(int32_t keepPauseState)
{
    FrameState& frame = Frame();
    FrameTimers& timers = GetFrameTimers();
    // With keepPauseState set, worldAnimating keeps its earlier value.
    if (keepPauseState == 0)
        frame.worldAnimating = IsGamePaused() == 0 ? 1 : 0;

    const int32_t current = CProjection::GetCurrentViewIndex();
    float clear[3] = {0.0f, 0.0f, 0.0f};
    if (current >= 0 && CurrentViewHasWorld())
        FindClearColor(current, clear);

    CFrameTimer startToEnd(timers.startToEnd);
    // This counter moves before the frame begins and once more per drawn view, frameNumber only
    // after a successful begin: a frame that draws 3 views adds 4 here and 1 there.
    ++frame.renderPass;
    if (GraphDriver.GraphBeginFrame(ScaledColor(clear[0]), ScaledColor(clear[1]), ScaledColor(clear[2]), 1.0f, 1) == 0)
        return ReadTimeStampCounter();
    GraphSelectMeshTransform(1);
    CProjection::SetViewport(WholeScreen());
    if (g_nGameState == GameStateStartUp)
        SetGameState(GameStateFrontEnd);

    GraphStepEffects();
    TexturePurge();
    DrawFrameStats();
    // The previous game frame released its pick at its end; anything picked since then is dropped
    // before this frame picks anew.
    if (frame.picked != nullptr)
    {
        frame.picked->Release();
        frame.picked = nullptr;
    }
    ++frame.frameNumber;
    // Has to come before DrawViews, where the point is compared with the view rectangles.
    ReadMousePoint();

    // Missions queued for loading leave the game views undrawn until the interface step has loaded them.
    if (g_nGameState < GameStateFrontEnd && current >= 0 && CurrentViewHasWorld() && !HasPendingMissionLoads())
    {
        DrawViews(current);
        // The view marks leave blending on, so both states are set again for the layers that
        // follow.
        GraphDriver.GraphZTest(1);
        GraphDriver.GraphBlendOff();
        CProjection::SelectView(current);
    }
    const uint64_t end = DrawAfterViews();
    if (frame.picked != nullptr)
    {
        frame.picked->Release();
        frame.picked = nullptr;
    }
    return end;
}

} // namespace

CViewRect WholeScreen()
{
    const GraphDeviceState& device = GraphDevice();
    return {0, 0, device.screenWidth, device.screenHeight};
}

void UpdateViewMatrices()
{
    // SetupProjection works from the current camera, so the scale is put back to 1 first.
    CProjection::GetCurrentCamera().projScale = 1.0f;
    CProjection::SetupProjection();
}

void SetWholeScreen()
{
    CProjection::SetViewport(WholeScreen());
    UpdateViewMatrices();
}

bool CurrentViewHasWorld()
{
    CameraWorldInfo info;
    const int32_t world = CProjection::GetCurrentCamera().world;
    // A negative index means no world and is turned away before GetWorld is asked.
    return world >= 0 && CameraWorld().GetWorld(world, info);
}

// With a colorUnit of 255, 0.5 gives 127.5, 1.2 is cut from 306 to 255 and -0.1 becomes 0.
float ScaledColor(float value)
{
    const float scaled = value * GraphDevice().colorUnit;
    // Not-a-number fails both tests and reads as black.
    return scaled >= 0.0f ? (scaled <= 255.0f ? scaled : 255.0f) : 0.0f;
}

// The clamp in ScaledColor keeps a channel within its byte, and the cast drops the fraction. Fog
// of 1.0, 0.5, 0.0 at colorUnit 255 gives 255, 127 and 0, packed as 0xFF007FFF.
uint32_t FogClearColor()
{
    if (GetFogMode() != FogWhite)
        return 0xFF000000;
    const float* fog = GetLightState().fogColor;
    const auto channel = [&](int32_t c)
    {
        return static_cast<uint32_t>(ScaledColor(fog[c]));
    };
    return 0xFF000000 | channel(2) << 16 | channel(1) << 8 | channel(0);
}

// A device that is not ready or a window in the background ends the call before the frame counters
// move or time is measured.
void GraphDrawFrame(int32_t keepPauseState)
{
    if (GraphDevice().deviceReady == 0 || GetGfxDevice() == nullptr)
        return;
    if (GetGraphicsHooks().isMainWindowForeground() == 0)
        return;
    CalibrateTextureAdjust();
    if (CTextureManager* textures = CTextureManager::Current())
        textures->StartFrame();
    // Read after the calibration and StartFrame, so their cost stays out of the time that steers
    // the draw distance.
    const uint64_t start = ReadTimeStampCounter();
    const uint64_t end = Frame().interfaceOnly != 0 ? DrawInterfaceFrame() : DrawGameFrame(keepPauseState);
    FrameTimeStep(end - start);
}
