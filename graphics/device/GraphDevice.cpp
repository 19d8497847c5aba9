/*
 * Creates, resets and releases the single drawing device and brackets the frames drawn with it.
 * D3DCreateDevice drops the old device, asks the installed backend for a new one and lets
 * D3DSetDefaultStates build the buffers, the states and the table entries that depend on the
 * device's capabilities. GraphBeginFrame first runs work queued by other threads, then recovers a
 * device that needs a reset; GraphEndFrame finishes the frame and may present it. These steps
 * share the state behind GraphDevice(), and resources have to be released while the device that
 * made them still exists.
 */
#include "graphics/device/GraphDevice.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSettingsKey.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/CD3DAdapter.h"
#include "graphics/device/CGraphBuffer.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/DeviceTextures.h"
#include "graphics/device/GfxBackend.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MouseLag.h"
#include "graphics/device/ParticleStorage.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ShaderGenerator.h"
#include "graphics/device/StateEntries.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/SkyAndWater.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/WaterDraw.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace
{

// 255 x 256, so that at a gamma of 1.0 the last ramp entry is 65280 and the steps between entries
// are even.
constexpr uint16_t GammaTop = 65280;

struct DeviceWork
{
    void (*work)(void* context);
    void* context;
};

// The mutex guards the items. The device thread starts as whichever thread first reaches the queue
// and is set again whenever a device is made.
struct WorkQueue
{
    std::mutex mutex;
    std::vector<DeviceWork> items;
    std::thread::id deviceThread = std::this_thread::get_id();
};

WorkQueue& Queue()
{
    static WorkQueue queue;
    return queue;
}

struct DeviceErrors
{
    std::string lastError;
    // Kept apart from the device, so the choice outlives a device and reaches the next one through
    // its configuration.
    int32_t swapInterval = 1;
};

DeviceErrors& Errors()
{
    static DeviceErrors errors;
    return errors;
}

// Names GraphCheckResource has already traced. D3DCreateDevice empties the set, so a new device
// reports its own missing resources.
std::set<std::string>& TracedMissing()
{
    static std::set<std::string> names;
    return names;
}

void ReleaseSkinningProgram()
{
    GraphDeviceState& state = GraphDevice();
    if (state.skinningProgram != 0 && state.device != nullptr)
        state.device->ReleaseProgram(state.skinningProgram);
    // Cleared even when there is no device to release it with, so an old id cannot be used on the
    // next device.
    state.skinningProgram = 0;
}

// The skinning program: its own vertex stage with the fragment stage of plain textured, fogged drawing. When it
// does not build there is none, and the set-up goes on.
void CreateSkinningProgram()
{
    GraphDeviceState& state = GraphDevice();
    ReleaseSkinningProgram();
    ShaderKey key;
    key.fog = true;
    std::string error;
    state.skinningProgram =
        state.device->CreateProgram(BuildSkinningVertexShader(), BuildFragmentShader(key), error);
    if (state.skinningProgram == 0)
        TraceLog("Graphics: the skinning program does not build: %s\n", error.c_str());
}

void RunQueuedWork()
{
    std::vector<DeviceWork> items;
    {
        WorkQueue& queue = Queue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        // The items are swapped out under the lock and run after it is dropped: other threads can
        // keep queueing meanwhile, and work that asks for the queue count does not deadlock. What
        // arrives during the run waits for the next call.
        items.swap(queue.items);
    }
    for (const DeviceWork& item : items)
        item.work(item.context);
}

// Takes the id by reference and zeroes it, so releasing the same buffer twice does nothing the
// second time. Without a device the id is just forgotten.
void ReleaseBuffer(platform::GfxId& buffer)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (buffer != 0 && device != nullptr)
        device->ReleaseBuffer(buffer);
    buffer = 0;
}

// What a reset destroys: every resource of the device's own memory.
void ReleaseResetResources()
{
    GraphDeviceState& state = GraphDevice();
    ReleaseBuffer(state.ringVertexBuffer);
    ReleaseBuffer(state.ringIndexBuffer);
    ReleaseSkinningProgram();
    GraphReleaseListedBuffers();
    GraphReleaseParticleStorage();
    GraphReleaseAuxTargets();
    CGraphQuads::Instance().ReleaseAll();
    WaterReleaseBuffers();
    ReleaseSkyCubeForReset();
    // Textures do not survive a reset either: their frames upload again when next selected.
    TextureUnloadAll();
}

// Rebuilds what ReleaseResetResources released, once the device is usable again.
int32_t RebuildResetResources()
{
    // Goes first because it makes the ring buffers, the listed buffers and the skinning program
    // again and restores the states. When it fails it has already released everything, so nothing
    // is left to undo here.
    if (D3DSetDefaultStates() == 0)
        return 0;
    GraphCreateParticleBuffers(GetParticleStorageInfo().rememberedCapacity);
    GraphCreateAuxTargets();
    CGraphQuads::Instance().CreateBuffers(-1);
    CGraphQuads::Instance().Clear();
    TextureReloadFlagged();
    RestoreSkyCube();
    return 1;
}

// The full teardown, used for a normal release and after a failed set-up alike, so it has to cope
// with a device that is already gone. Queued work runs first, then the resources go, and the
// device itself goes last.
void ReleaseEverything(int32_t keepWindow)
{
    GraphDeviceState& state = GraphDevice();
    // Work asked for since the last frame (a screenshot the game thread ordered just before quitting) still reads
    // the last finished frame.
    if (state.device != nullptr)
    {
        state.releasing = true;
        RunQueuedWork();
        state.releasing = false;
    }
    if (state.device != nullptr)
        TraceLog("Graphics device released after %u presented frames\n", state.framesPresented);
    state.framesPresented = 0;
    GraphUnloadTextures();
    // The terrain's quad blocks hold listed buffers: emptied from the lists they would never be made again on the
    // next device, and the terrain of every later level would go undrawn. They are made anew when a frame reaches
    // them; the water's buffers are ids of this device.
    TerrainQuadStore::Instance().ReleaseBuffers();
    WaterReleaseBuffers();
    GraphEmptyBufferLists();
    ReleaseBuffer(state.ringVertexBuffer);
    ReleaseBuffer(state.ringIndexBuffer);
    GraphReleaseParticleStorage();
    ParticleWritePosition() = -1;
    GraphReleaseAuxTargets();
    CGraphQuads::Instance().ReleaseAll();
    ReleaseSkinningProgram();
    // Takes the raw device pointer, so it has to come before the reset on the next line.
    ShaderCache::Instance().Clear(state.device.get());
    state.device.reset();
    // The next D3DCreateDevice sees this and opens the backend again by itself.
    state.backendOpen = false;
    if (keepWindow == 0)
        GetGraphicsHooks().restoreMainWindowFrame();
}

// Wraps D3DResetDevice, which returns nothing, for a console command that answers a number. The
// answer is 1 even when there was no device to rebuild.
int32_t RebuildCommand()
{
    D3DResetDevice();
    return 1;
}

} // namespace

GraphDeviceState& GraphDevice()
{
    static GraphDeviceState state;
    return state;
}

platform::GfxDevice* GetGfxDevice()
{
    return GraphDevice().device.get();
}

void SetGraphSwapInterval(int32_t interval)
{
    // Stored before the device is looked up, so a call made without a device still takes effect
    // when one is created.
    Errors().swapInterval = interval;
    if (platform::GfxDevice* device = GetGfxDevice())
        device->SetSwapInterval(interval);
}

int32_t GetGraphSwapInterval()
{
    return Errors().swapInterval;
}

void SetLastDeviceError(const std::string& text)
{
    Errors().lastError = text;
}

const std::string& GetLastDeviceError()
{
    return Errors().lastError;
}

// Sets a flag and nothing more; the backend's functions are fetched when a device is made.
int32_t D3DCreateDirect3D()
{
    GraphDevice().backendOpen = true;
    return 1;
}

void D3DReleaseDirect3D()
{
    GraphDevice().backendOpen = false;
}

int32_t D3DCreateDevice(int32_t adapterOrdinal, int32_t deviceType, const CD3DMode& mode, platform::Window* window,
                        int32_t fullScreen)
{
    GraphDeviceState& state = GraphDevice();
    state.antialiasing = 0;
    {
        CSettingsKey direct3d(CSettingsKey::Root(), "Graphics\\Direct3D");
        state.antialiasing = static_cast<int32_t>(direct3d.GetDword("SetAntialiasing", 1));
    }
    state.adapterOrdinal = adapterOrdinal;
    state.deviceType = deviceType;
    if (!state.backendOpen && D3DCreateDirect3D() == 0)
        return 0;

    const GraphicsHooks& hooks = GetGraphicsHooks();
    // The window gets the mode's size before the device is made on it.
    hooks.setMainWindowClientSize(mode.m_width, mode.m_height);
    if (fullScreen != 0)
        hooks.removeMainWindowCaption();
    state.multisampleTypes.clear();

    platform::GfxDeviceConfig config;
    config.window = window;
    config.width = mode.m_width;
    config.height = mode.m_height;
    config.bitsPerPixel = mode.m_bitDepth;
    // A refresh rate goes with full screen; a windowed device is given 0.
    config.refreshRate = fullScreen != 0 ? mode.m_refreshRate : 0;
    config.fullScreen = fullScreen != 0;
    // A full-screen size the display does not list is drawn on the desktop's own mode, scaled.
    config.desktopFullScreen = fullScreen != 0 && !mode.IsDisplayMode();
    config.displayIndex = adapterOrdinal;
    config.swapInterval = GetGraphSwapInterval();
    config.software = deviceType == DeviceTypeSoftware;

    // The old device's resources are released while it still exists, and the old device is
    // destroyed before the new one is asked for, so the two do not hold the window at the same
    // time.
    ReleaseResetResources();
    state.device.reset();
    std::string error;
    const GfxBackend& backend = GetGfxBackend();
    if (backend.createDevice != nullptr)
        state.device = backend.createDevice(config, error);
    // Null covers both a backend without a create function and one that failed. An empty error
    // text is replaced, so the stored reason has something to show.
    if (state.device == nullptr)
    {
        SetLastDeviceError(error.empty() ? std::string("no drawing device") : error);
        TraceLog("Cannot create the graphics device: %s\n", GetLastDeviceError().c_str());
        ReleaseEverything(1);
        return 0;
    }
    // From here on QueueDeviceWork runs work at once on this thread and queues it from others.
    Queue().deviceThread = std::this_thread::get_id();
    TracedMissing().clear();
    TraceLog("Graphics device: %s, %dx%d, %d bits, %s\n", state.device->GetRendererName().c_str(), mode.m_width,
             mode.m_height, mode.m_bitDepth,
             config.desktopFullScreen ? "full screen on the desktop's mode, scaled"
                                      : (fullScreen != 0 ? "full screen" : "windowed"));
    // Forgetting the last shown area makes the first present on the new device differ from it and
    // be traced.
    state.presentArea = platform::GfxViewport();
    state.presentDrawableWidth = 0;
    state.presentDrawableHeight = 0;

    const platform::GfxCaps& caps = state.device->GetCaps();
    state.dxt3 = caps.dxt3 ? 1 : 0;
    CGraphQuads::Instance().CreateBuffers(CGraphQuads::DefaultCapacity);
    CGraphQuads::Instance().Clear();
    // The table is filled before D3DSetDefaultStates, which then replaces single entries to suit
    // the device; in the other order those replacements would be overwritten.
    FillGraphDriver();
    // Size and full-screen flag have to be in place before D3DSetDefaultStates, which derives the
    // viewport, the screen scales and the gamma choice from them.
    state.screenWidth = mode.m_width;
    state.screenHeight = mode.m_height;
    state.fullScreen = fullScreen;
    if (D3DSetDefaultStates() == 0)
        return 0;
    SetMeshLightingScales(0.8f);
    // The result carries the capability and not just success: without hardware transform it is 0
    // although the device exists, and D3DChangeMode then releases everything.
    return caps.hardwareTransform ? 1 : 0;
}

int32_t D3DChangeMode(CD3DAdapter& adapter, platform::Window* window)
{
    const GraphicsHooks& hooks = GetGraphicsHooks();
    hooks.moveMainWindow(0, 0);
    hooks.dispatchWindowMessages();
    // An adapter without a current mode answers 0 and leaves a running device untouched.
    CD3DMode* mode = adapter.m_currentMode.Get();
    if (mode == nullptr)
        return 0;
    const int32_t result =
        D3DCreateDevice(adapter.m_adapterOrdinal, adapter.m_deviceType, *mode, window, adapter.m_fullScreen);
    // Covers the results of 0 that D3DCreateDevice returns without having cleaned up; where it
    // already has, the ids are zero and the device is null.
    if (result == 0)
        ReleaseEverything(1);
    return result;
}

void D3DReleaseDevice(int32_t keepWindow)
{
    ReleaseEverything(keepWindow);
}

int32_t D3DSetDefaultStates()
{
    GraphDeviceState& state = GraphDevice();
    platform::GfxDevice* device = state.device.get();
    // The ring buffers are made anew below, so writing starts at their beginning again.
    state.ringVertexPosition = 0;
    state.ringIndexPosition = 0;
    if (device == nullptr)
    {
        ReleaseEverything(1);
        return 0;
    }
    ReleaseBuffer(state.ringVertexBuffer);
    ReleaseBuffer(state.ringIndexBuffer);
    state.ringVertexBuffer = device->CreateBuffer(platform::GfxBufferKind::Vertex,
                                                  RingVertexCount * platform::GfxScreenVertexSize,
                                                  platform::GfxBufferUsage::Dynamic);
    // Two bytes per 16-bit index: 60000 indices take 120000 bytes.
    state.ringIndexBuffer =
        device->CreateBuffer(platform::GfxBufferKind::Index, RingIndexCount * 2, platform::GfxBufferUsage::Dynamic);
    GraphRecreateListedBuffers();

    const platform::GfxCaps& caps = device->GetCaps();
    state.deviceReady = 1;
    // Set on each pass, because an earlier device may have left the alpha entry here.
    GraphDriver.GraphBlendAdd = &GraphBlendAdd;
    // Without a destination factor of one, additive drawing goes through the alpha blend entry.
    // That entry is read from the table, so it must be filled by now.
    if (!caps.destBlendOne)
    {
        state.additiveBlending = 0;
        GraphDriver.GraphBlendAdd = GraphDriver.GraphBlendAlpha;
    }
    if (!caps.compareAlways)
        state.compareAlways = 0;
    state.vertexFog = caps.vertexFog ? 1 : 0;

    GraphDriver.GraphSetCursorPos = &GraphSetCursorPos;
    state.colorUnit = 255.0f;
    state.textureCoordScale = 1.0f;
    state.frontFacePicking = 1;

    ResetRenderStates();
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    device->SetViewport({0, 0, state.screenWidth, state.screenHeight, 0.0f, 1.0f});

    // Both scales come from half the width, so x and y are scaled alike, and y is negated. At
    // 1024x768 they are 512 and -512, with a half height of 384. The halving is in whole numbers:
    // a width of 1365 gives 682.
    state.screenScaleX = static_cast<float>(state.screenWidth / 2);
    state.screenScaleY = -state.screenScaleX;
    state.halfScreenHeight = static_cast<float>(state.screenHeight / 2);

    // Starts with the function that does nothing. The real one is put in when the device has a
    // gamma ramp and runs full screen, so in a window gamma calls through the table answer 0.
    GraphDriver.GraphSetGamma = &GraphSetGammaNothing;
    state.gammaAvailable = 0;
    if (caps.gammaRamp && state.fullScreen != 0)
    {
        state.gammaAvailable = 1;
        GraphDriver.GraphSetGamma = &GraphSetGamma;
    }

    GraphChooseTextureFormats();
    GraphCreateParticleBuffers(caps.maxPrimitiveCount);
    GraphCreateAuxTargets();
    CreateSkinningProgram();
    return 1;
}

// Keeps the device and does not call its Reset: the resources around it are released and built
// again. Without a device it does nothing.
void D3DResetDevice()
{
    if (GetGfxDevice() == nullptr)
        return;
    ReleaseResetResources();
    RebuildResetResources();
}

int32_t GraphBeginFrame(float r, float g, float b, float a, int32_t clear)
{
    // Runs before the device is checked, so queued work is carried out even when no frame can
    // begin, and it has to cope with a missing device itself.
    RunQueuedWork();
    GraphDeviceState& state = GraphDevice();
    if (state.device == nullptr)
        return 0;
    // A lost device skips the frame, and the next call asks again. One that can be reset has its
    // resources released first, then is reset, then gets them back; a failure on the way also
    // answers 0, and the caller has no frame to draw.
    const platform::GfxStatus status = state.device->TestCooperativeLevel();
    if (status == platform::GfxStatus::Lost)
        return 0;
    if (status == platform::GfxStatus::NotReset)
    {
        ReleaseResetResources();
        if (!state.device->Reset())
            return 0;
        if (RebuildResetResources() == 0)
            return 0;
    }
    // Puts back the full range, so a narrower one set during the last frame does not carry over.
    GraphSetDepthRange(0.0f, 1.0f);
    if (!state.device->BeginFrame())
        return 0;
    if (clear != 0)
        state.device->Clear(platform::GfxClearTarget | platform::GfxClearDepth, ClearColorWord(r, g, b, a), 1.0f, 0);
    return 1;
}

namespace
{

// Traces where the frames are shown whenever that changes (a new device, a resized window, full screen).
void TracePresentArea(const platform::GfxDevice& device)
{
    GraphDeviceState& state = GraphDevice();
    platform::GfxViewport area;
    int32_t width = 0;
    int32_t height = 0;
    device.GetPresentArea(area, width, height);
    if (width == state.presentDrawableWidth && height == state.presentDrawableHeight && area.x == state.presentArea.x &&
        area.y == state.presentArea.y && area.width == state.presentArea.width &&
        area.height == state.presentArea.height)
        return;
    state.presentArea = area;
    state.presentDrawableWidth = width;
    state.presentDrawableHeight = height;
    // The picture fills the window when it starts at 0,0 and has the window's size. An area of
    // 1440x1080 at 240,0 in a 1920x1080 window does not, and is traced as letterboxed.
    const bool whole = area.x == 0 && area.y == 0 && area.width == width && area.height == height;
    TraceLog("Graphics: frames of %dx%d are shown in a %dx%d window at %d,%d, %dx%d%s\n", state.screenWidth,
             state.screenHeight, width, height, area.x, area.y, area.width, area.height,
             whole ? "" : ", letterboxed");
}

} // namespace

// With present 0 the frame is finished but not shown, and neither the lag reduction nor the
// presented count is touched. The outcome is also kept in lastResult, as 0 or -1.
int32_t GraphEndFrame(int32_t present)
{
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return 0;
    if (present != 0)
        GraphReduceMouseLag();
    bool ok = device->EndFrame();
    if (ok && present != 0)
    {
        ok = device->Present();
        // Counts attempts: a present that fails is included.
        ++GraphDevice().framesPresented;
        TracePresentArea(*device);
    }
    GraphDevice().lastResult = ok ? 0 : -1;
    return ok ? 1 : 0;
}

// Fills 256 entries for each channel from its own factor. Factors above 1 lift the middle tones:
// entry 128 is 32768 at a gamma of 1.0 and about 46250 at 2.0, while entry 0 stays 0. The factor
// is a divisor, so it should be above zero.
platform::GfxGammaRamp ComputeGammaRamp(float red, float green, float blue)
{
    platform::GfxGammaRamp ramp;
    const std::pair<float, uint16_t*> channels[] = {{red, ramp.red}, {green, ramp.green}, {blue, ramp.blue}};
    for (const auto& [gamma, entries] : channels)
    {
        for (int32_t i = 0; i < 256; ++i)
        {
            // Single precision, as the ramp has always been computed: a gamma of 1.0 gives exactly 256 x i.
            const float value = std::pow(static_cast<float>(i) * (1.0f / 255.0f), 1.0f / gamma) * GammaTop;
            // Clamped before the cast, since converting a float outside the 16-bit range is
            // undefined. The fraction is cut off, not rounded.
            entries[i] = static_cast<uint16_t>(std::clamp(value, 0.0f, static_cast<float>(GammaTop)));
        }
    }
    return ramp;
}

// The ramp is kept in the state even without a device, and the answer is 1 in both cases.
int32_t GraphSetGamma(float red, float green, float blue)
{
    GraphDeviceState& state = GraphDevice();
    state.gammaRamp = ComputeGammaRamp(red, green, blue);
    if (state.device != nullptr)
        state.device->SetGammaRamp(state.gammaRamp);
    return 1;
}

int32_t GraphSetGammaNothing(float /*red*/, float /*green*/, float /*blue*/)
{
    return 0;
}

// Nothing is sent to the device here. Offset and scale are worked out once for the code that maps
// depth: a range of 0.1 to 0.9 gives an offset of 0.1 and a scale of 0.8.
void GraphSetDepthRange(float nearZ, float farZ)
{
    GraphDeviceState& state = GraphDevice();
    state.depthNear = nearZ;
    state.depthFar = farZ;
    state.depthOffset = nearZ;
    state.depthScale = farZ - nearZ;
}

int32_t GraphHasVertexFog()
{
    return GraphDevice().vertexFog;
}

uint32_t ClearColorWord(float r, float g, float b, float a)
{
    // The low eight bits are kept, so values outside 0 to 255 wrap and are not clamped: 256
    // becomes 0 and -1 becomes 255. Red 255, green 128, blue 0 and alpha 255 give 0xFFFF8000.
    const auto byte = [](float value) { return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFF; };
    return (((byte(a) * 256 + byte(r)) * 256 + byte(g)) * 256) + byte(b);
}

void QueueDeviceWork(void (*work)(void* context), void* context)
{
    WorkQueue& queue = Queue();
    if (std::this_thread::get_id() == queue.deviceThread)
    {
        // Runs ahead of anything still waiting in the queue, and without taking the lock, so the
        // work may itself queue more.
        work(context);
        return;
    }
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Just the pointer is stored: the context has to stay valid until the device thread has run
    // the work.
    queue.items.push_back({work, context});
}

bool IsDeviceThread()
{
    return std::this_thread::get_id() == Queue().deviceThread;
}

// A snapshot under the lock. Items that RunQueuedWork has taken out no longer count, even if they
// have not run yet.
int32_t GetQueuedDeviceWorkCount()
{
    WorkQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return static_cast<int32_t>(queue.items.size());
}

bool GraphCheckResource(platform::GfxId resource, const char* name)
{
    if (resource != 0)
        return true;
    // The insert reports true the first time a name is seen. The name is the key, not the id, so
    // resources sharing a name share one trace line.
    if (TracedMissing().insert(name).second)
        TraceLog("Graphics: the %s could not be created; what draws with it is skipped\n", name);
    return false;
}

void RegisterGraphDeviceConsoleEntries()
{
    CConsoleVar rebuild;
    rebuild.InitCommandRetInt(ConsoleNames::GraphResetDevice, &RebuildCommand)
        .SetHelp("Rebuilds every device resource on the running device.");
    RegisterConsoleVar(rebuild);

    // This command takes a number and hands it to GraphSetMouseLagFrames; the range given here is
    // help text and limits nothing by itself.
    CConsoleVar lag;
    lag.InitCommandInt(ConsoleNames::GraphMouseLagFrames, &GraphSetMouseLagFrames)
        .SetHelp("Frames the device may queue ahead with ReduceMouseLag on: -1 automatic, 0 no limit, 1 to 7.");
    RegisterConsoleVar(lag);
}
