#pragma once

#include "core/CRefCountedPtr.h"
#include "graphics/device/CD3DAdapter.h"

#include <cstdint>
#include <vector>

class CTexture;
namespace platform
{
class Window;
}

// The eight texture-coordinate adjustments, in their fixed order.
enum AdjustIndex : int32_t
{
    AdjustXYLeft,
    AdjustXYRight,
    AdjustUVLeft,
    AdjustUVRight,
    AdjustBluredXYLeft,
    AdjustBluredXYRight,
    AdjustBluredUVLeft,
    AdjustBluredUVRight,
    AdjustCount
};

// The graphics set-up's state: the current adapter and screen, the device kind, the settings it read and the defaults
// it put in place.
struct GraphSetupState
{
    CRefCountedPtr<CD3DAdapter> currentAdapter;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    float screenWidthF = 0.0f;
    float screenHeightF = 0.0f;
    int32_t bitDepth = 0;
    int32_t fullScreen = 0;
    // 0 while no device exists, else the adapter's kind.
    int32_t deviceKind = 0;
    int32_t katmai = 0;
    float adjust[AdjustCount] = {};
    int32_t calibrationPending = 1;
    float gamma[3] = {1.0f, 1.0f, 1.0f};

    float ambient[3] = {};
    float meshAmbient[3] = {};
    float sun[3] = {};
    float undergroundAmbient[3] = {};
    float undergroundSun[3] = {};
    float lightDirection[3] = {};
    // The two lighting scales of the mesh transforms.
    float lightingScale[2] = {};

    // The drawing caches: texture caches -1 and state caches -2 mean "nothing selected yet".
    int32_t textureCache[2] = {-1, -1};
    int32_t stateCache[2] = {-2, -2};
};

GraphSetupState& GraphSetupData();

// The set-up of the adapter at the index: releases a running device, creates the device in the adapter's current
// mode (or the given one), reads the settings; 1 on success, 0 on failure.
int32_t GraphSetup(int32_t adapterIndex, platform::Window* window, CD3DMode* mode, int32_t flag);
// Shut-down: releases the collected textures, the textures' device copies and the device.
void GraphRelease(int32_t keepWindow);
void GraphReleaseCollectedTextures();
void GraphUnloadTextures();
int32_t GetCurrentAdapterIndex();
// The first mode of the current adapter with exactly these values, or null.
CD3DMode* FindMode(int32_t width, int32_t height, int32_t bitDepth, int32_t refreshRate);
// 0 or 2: the mesh transform for model previews; 1: the one for the game view; other types change nothing.
void GraphSelectMeshTransform(int32_t type);
void SetMeshLightingScales(float scale);
// An Adjust setting (1/256 units) as an adjustment: divided by 256, the remainder dropped.
float AdjustFromSetting(int32_t value);

// The mesh pipeline's profiling timers, in their registration order.
enum MeshPipelineTimer : int32_t
{
    TimerCalcObjectVertices = 0,
    TimerCalcObjects = 1,
    TimerTextureAnimation = 2,
    TimerCalcObjectNormals = 3,
    TimerCalcObjectLights = 4,
};
uint64_t& GetMeshPipelineTimer(int32_t timer);

// Console entries and the mesh pipeline's profiling timers of the set-up.
void RegisterGraphSetupConsoleEntries();
void RegisterGraphSetupTimers();
