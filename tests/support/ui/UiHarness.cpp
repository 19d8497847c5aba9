/*
 * Swaps the process-wide graphics hooks, toolkit hooks and, when drawing is recorded, entries of
 * the drawing table for fakes, and puts the saved values back when the harness ends. The fakes are
 * plain functions with no context argument, so they find the harness through one static pointer
 * and read its fields or append to its lists. Mouse and key calls go straight to the desktop's
 * routers, while scripted events pass through the input module and reach the same desktop by its
 * route function.
 */
#include "tests/support/ui/UiHarness.h"

#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/TextureState.h"
#include "platform/InputBackend.h"

namespace testsupport
{

namespace
{

// One harness lives at a time: the destructor sets this to null, not back to an earlier harness.
// While it is null the fakes record nothing and answer fixed values.
UiHarness* s_current = nullptr;

uint32_t HarnessTick()
{
    return s_current != nullptr ? s_current->Tick() : 0;
}

uint32_t HarnessFlags()
{
    return s_current != nullptr ? s_current->interfaceFlags : 0;
}

void RecordCall(const std::string& call)
{
    if (s_current != nullptr)
        s_current->calls.push_back(call);
}

void DrawLitRect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t colour,
                 float z)
{
    if (s_current != nullptr)
        s_current->rects.push_back({x0, x1, y0, y1, u0, u1, v0, v1, colour, z});
    // The rectangle goes into the call list too, so a test can check its order among the state
    // changes; its coordinates are only in rects.
    RecordCall("rect");
}

void BlendAlpha()
{
    RecordCall("blend");
}
void ZTest(int32_t on)
{
    RecordCall(on != 0 ? "ztest 1" : "ztest 0");
}
void Bilinear(int32_t on)
{
    RecordCall(on != 0 ? "bilinear 1" : "bilinear 0");
}
void TextureEnable(int32_t on)
{
    RecordCall(on != 0 ? "texture 1" : "texture 0");
}
void Dither(int32_t on)
{
    RecordCall(on != 0 ? "dither 1" : "dither 0");
}
void TextureWrap(int32_t on)
{
    RecordCall(on != 0 ? "wrap 1" : "wrap 0");
}

void SuspendCameras(int32_t suspend)
{
    if (s_current != nullptr)
        s_current->cameraCalls.push_back(suspend);
}
void PlaySound(int32_t sound)
{
    if (s_current != nullptr)
        s_current->sounds.push_back(sound);
}
void Detach()
{
    if (s_current != nullptr)
        ++s_current->detaches;
}
int32_t GameState()
{
    return s_current != nullptr ? s_current->gameState : 5;
}
int32_t ViewController()
{
    return s_current != nullptr ? s_current->viewController : 0;
}

} // namespace

UiHarness* UiHarness::Current()
{
    return s_current;
}

UiHarness::UiHarness(bool recordDrawing)
    : m_savedGraphicsHooks(GetGraphicsHooks()), m_savedToolkitHooks(GetToolkitHooks()), m_savedDriver(GraphDriver),
      m_savedSettings(ItemDrawSettings()), m_savedWidth(GraphDevice().screenWidth),
      m_savedHeight(GraphDevice().screenHeight)
{
    s_current = this;
    // Starts from the hooks in place, so the others stay as they were; the toolkit hooks below
    // start from their defaults instead.
    GraphicsHooks graphics = m_savedGraphicsHooks;
    graphics.getInterfaceTick = &HarnessTick;
    graphics.interfaceFlags = &HarnessFlags;
    SetGraphicsHooks(graphics);
    ToolkitHooks toolkit;
    toolkit.suspendGameCameras = &SuspendCameras;
    toolkit.playInterfaceSound = &PlaySound;
    toolkit.detachMessageWindow = &Detach;
    toolkit.gameState = &GameState;
    toolkit.hasViewController = &ViewController;
    SetToolkitHooks(toolkit);
    if (recordDrawing)
    {
        GraphDriver.GraphDrawLitRect = &DrawLitRect;
        GraphDriver.GraphBlendAlpha = &BlendAlpha;
        GraphDriver.GraphZTest = &ZTest;
        GraphDriver.GraphBilinear = &Bilinear;
        GraphDriver.GraphTextureEnable = &TextureEnable;
        GraphDriver.GraphDither = &Dither;
        GraphDriver.GraphTextureWrap = &TextureWrap;
        GraphDevice().screenWidth = 640;
        GraphDevice().screenHeight = 480;
    }
    ItemDrawSettings() = SItemDrawSettings();
    CIfDesktop::ResetToolkit();
}

UiHarness::~UiHarness()
{
    // Comes first, while the fakes and s_current still stand, so a hook called during the reset
    // reaches this harness.
    CIfDesktop::ResetToolkit();
    GraphTextureResetState();
    if (m_input)
    {
        DInputAcquire(false);
        DInputRelease();
        // The input module was given a raw pointer, so it is released and the pointer cleared
        // before m_input destroys the backend.
        SetInputBackend(nullptr);
        SetInputRouter(nullptr);
        SetMouseBaseFactor(1.0f);
        GetInputState() = InputState();
        m_input.reset();
    }
    GraphDevice().screenWidth = m_savedWidth;
    GraphDevice().screenHeight = m_savedHeight;
    ItemDrawSettings() = m_savedSettings;
    GraphDriver = m_savedDriver;
    SetToolkitHooks(m_savedToolkitHooks);
    SetGraphicsHooks(m_savedGraphicsHooks);
    s_current = nullptr;
}

void UiHarness::NextTick()
{
    // The clock moves first: from tick 0, timers run by the first call already read 1.
    ++m_tick;
    RunTimers();
}

void UiHarness::RunTimers()
{
    CIfDesktop::BroadcastTimer();
}

int32_t UiHarness::Move(int32_t x, int32_t y, uint32_t flags)
{
    return CIfDesktop::OnMouseMove(x, y, flags);
}

int32_t UiHarness::Press(int32_t x, int32_t y, uint32_t flags)
{
    return CIfDesktop::OnLButtonDown(x, y, flags);
}

int32_t UiHarness::Release(int32_t x, int32_t y, uint32_t flags)
{
    return CIfDesktop::OnLButtonUp(x, y, flags);
}

int32_t UiHarness::KeyDown(uint32_t key, uint32_t flags)
{
    return CIfDesktop::OnKeyDown(key, flags);
}

int32_t UiHarness::KeyUp(uint32_t key, uint32_t flags)
{
    return CIfDesktop::OnKeyUp(key, flags);
}

platform::ScriptedInputBackend& UiHarness::StartScriptedInput()
{
    if (!m_input)
    {
        // Done once; later calls return the same backend. Backend and router are set before
        // DInputInit, so the module starts over the scripted input.
        m_input = std::make_unique<platform::ScriptedInputBackend>();
        SetInputBackend(m_input.get());
        SetInputRouter(&CIfDesktop::RouteInputEvent);
        DInputInit();
        DInputAcquire(true);
    }
    return *m_input;
}

int32_t UiHarness::StepInput()
{
    return DInputStep(0);
}

} // namespace testsupport
