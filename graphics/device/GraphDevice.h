#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Window;
}
class CD3DAdapter;
class CD3DMode;

// Device types of adapter entries.
inline constexpr int32_t DeviceTypeHardware = 1;
inline constexpr int32_t DeviceTypeSoftware = 2;

// Sizes of the mesh ring buffers: 20000 screen vertices and 60000 16-bit indices.
inline constexpr int32_t RingVertexCount = 20000;
inline constexpr int32_t RingIndexCount = 60000;

// The device layer's one state: the device, the screen it draws, the switches the default-state set-up derives and
// the resources it keeps. Only the main thread touches it.
struct GraphDeviceState
{
    std::unique_ptr<platform::GfxDevice> device;
    // The "Direct3D object": the backend is reachable (set by D3DCreateDirect3D).
    bool backendOpen = false;
    int32_t adapterOrdinal = 0;
    int32_t deviceType = DeviceTypeHardware;
    int32_t antialiasing = 0;
    // Always empty: the device is made without multisampling.
    std::vector<int32_t> multisampleTypes;

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t fullScreen = 0;
    float screenScaleX = 0.0f;
    float screenScaleY = 0.0f;
    float halfScreenHeight = 0.0f;

    int32_t lastResult = 0;
    int32_t dxt3 = 0;
    // Where the last presented frame was shown (traced when it changes).
    platform::GfxViewport presentArea;
    int32_t presentDrawableWidth = 0;
    int32_t presentDrawableHeight = 0;

    // Switches of the default-state set-up.
    int32_t deviceReady = 0;
    int32_t additiveBlending = 1;
    int32_t compareAlways = 1;
    int32_t vertexFog = 0;
    int32_t gammaAvailable = 0;
    float colorUnit = 255.0f;
    float textureCoordScale = 1.0f;
    int32_t frontFacePicking = 1;
    // The capability static meshes test; the graphics set-up sets it before creation.
    int32_t hardwareTransform = 1;

    // Blend flags, depth write and the depth range applied to screen z.
    int32_t blendAdditive = 0;
    int32_t blendAlpha = 0;
    int32_t depthWrite = 1;
    float depthNear = 0.0f;
    float depthFar = 1.0f;
    float depthOffset = 0.0f;
    float depthScale = 1.0f;

    uint32_t framesPresented = 0;
    // Set while the device is being released: work still queued then meets no further frame.
    bool releasing = false;
    uint32_t trianglesSubmitted = 0;
    uint32_t trianglesDrawn = 0;

    // Skins meshes on the device; 0 when it did not build.
    platform::GfxId skinningProgram = 0;
    platform::GfxId ringVertexBuffer = 0;
    platform::GfxId ringIndexBuffer = 0;
    int32_t ringVertexPosition = 0;
    int32_t ringIndexPosition = 0;

    platform::GfxGammaRamp gammaRamp;
};

GraphDeviceState& GraphDevice();
// The current device, or null while none exists.
platform::GfxDevice* GetGfxDevice();

// Frames per vertical retrace for devices made from now on (and the current one): 1 in the game, 0 headless and in
// benchmarks.
void SetGraphSwapInterval(int32_t interval);
int32_t GetGraphSwapInterval();
// Why the last device creation failed.
void SetLastDeviceError(const std::string& text);
const std::string& GetLastDeviceError();

// Makes the backend reachable; 1 or 0.
int32_t D3DCreateDirect3D();
void D3DReleaseDirect3D();
// Creates the device for the mode and fills the drawing table; 1 on success, 0 on failure.
int32_t D3DCreateDevice(int32_t adapterOrdinal, int32_t deviceType, const CD3DMode& mode, platform::Window* window,
                        int32_t fullScreen);
// Starts the adapter's current mode; the result of D3DCreateDevice.
int32_t D3DChangeMode(CD3DAdapter& adapter, platform::Window* window);
// Releases every device resource, the device and the backend; keepWindow 0 gives the window its frame back.
void D3DReleaseDevice(int32_t keepWindow);
// Puts the device into its known state and (re)creates the resources that depend on it; 1, or 0 after releasing
// everything.
int32_t D3DSetDefaultStates();
// Rebuilds every device resource on the running device (the console's rebuild command).
void D3DResetDevice();

int32_t GraphBeginFrame(float r, float g, float b, float a, int32_t clear);
int32_t GraphEndFrame(int32_t present);
int32_t GraphSetGamma(float red, float green, float blue);
int32_t GraphSetGammaNothing(float red, float green, float blue);
void GraphSetDepthRange(float nearZ, float farZ);
int32_t GraphHasVertexFog();

// The gamma ramp for three gamma factors: (i / 255) ^ (1 / g) x 65280 per entry, clamped and truncated.
platform::GfxGammaRamp ComputeGammaRamp(float red, float green, float blue);
// The clear colour word 0xAARRGGBB of four floats 0..255, each truncated.
uint32_t ClearColorWord(float r, float g, float b, float a);

// Runs device work asked for by another thread: at once on the device's thread, else at the next GraphBeginFrame.
void QueueDeviceWork(void (*work)(void* context), void* context);
// Whether this is the thread the device was made on (the only one that may read or draw with it).
bool IsDeviceThread();
int32_t GetQueuedDeviceWorkCount();

// Notes once per resource and device creation that a draw was skipped because the resource is missing; answers
// whether the resource exists.
bool GraphCheckResource(platform::GfxId resource, const char* name);

// Registers the console entries of the device layer.
void RegisterGraphDeviceConsoleEntries();
