#pragma once

#include <cstdint>

// The renderer's working values that the player settings and the settings command change: copies taken from the
// graphics quality settings, the renderer's switches, gamma, the tunnel ambient light, the draw distance, the camera's
// zoom values and the selection indicators. Main thread only.
struct RenderSettingsState
{
    static constexpr int32_t SwitchCount = 16;
    // Working copies of the quality settings.
    int32_t textureMode = 1;
    int32_t detailsLevel = 2;
    float detailDistance[2] = {0.0f, 0.0f};
    int32_t shadows = 2;
    int32_t particleQuality = 2;
    int32_t rain = 1;
    int32_t snow = 1;
    int32_t waterFoam = 1;
    int32_t antialiasing = 0;
    // Renderer switches by number (0 rain, 1 snow, 7 tunnels, 8 transparent tunnels, 9 fog, 10 terrain shadows,
    // 13 low-resolution textures).
    int32_t switches[SwitchCount] = {1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    int32_t fogMode = 1;
    int32_t shiningSideColor = 0;
    int32_t meshShadows = 1;
    int32_t meshSpots = 1;
    float gamma[3] = {1.0f, 1.0f, 1.0f};
    float tunnelAmbient[3] = {0.3f, 0.3f, 0.3f};
    float minDrawDistance = 0.0f;
    float minDrawCompanion = 0.0f;
    // The camera.
    float maxZoom = 1.0f;
    int32_t autoZoom = 1;
    int32_t autoZoomMode = 0;
    float autoZoomValues[3] = {};
    // The selection indicators.
    int32_t selections[5] = {};
    int32_t selectionType = 0;
    int32_t dynamicSelection = 0;
    // How often what depends on the details level was reloaded.
    int32_t detailReloads = 0;
    // The developers' toggles, reset at every game start: every object drawn whatever the player sees, two
    // debugging views, and the terrain drawn.
    int32_t showAllObjects = 0;
    int32_t debugToggles[2] = {};
    int32_t drawTerrain = 1;
};

RenderSettingsState& RenderSettings();

// The details level (0..2; others ignored) with its pair of distance values.
void SetDetailsLevel(int32_t level);
// Refreshes the working copies from the graphics quality settings in force.
void RefreshRenderWorkingValues();
// The developers' toggles back to their defaults (a game starts); the terrain is drawn again.
void ResetRenderDebugToggles();
// Gamma: kept, and handed to the device when one exists.
void SetRenderGamma(float red, float green, float blue);
