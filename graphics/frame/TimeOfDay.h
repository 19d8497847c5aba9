#pragma once

#include <cstdint>

// The renderer's light state: the time of day and the level environment's colours at that time, set at the start
// of every view and read by the terrain, object, water, sky and weather passes.
struct RendererLightState
{
    // The time of day 0..255 as an integer (also the key of the directional shadow textures) and as a float.
    int32_t timeOfDay = 0;
    float time = 0.0f;
    // Towards the sun, unit length.
    float sunDirection[3] = {};
    float sunColor[3] = {};
    // The ambient light, twice: the static-object pass dims the second copy for ghosts.
    float ambient[3] = {};
    float ambientObjects[3] = {};
    float fogColor[3] = {};
    // Scale, exponent and offset of the fog curve.
    float fogCurve[3] = {};
    // Tints the water.
    float skyTint[3] = {};
    // Red, green, blue (0..1) and alpha x 255 of rain drops and snowflakes as they start and end. Levels without
    // these colours keep the values they had.
    float rainStart[4] = {};
    float rainEnd[4] = {};
    float snowStart[4] = {};
    float snowEnd[4] = {};
    // In the tunnels: a grey ambient light and a fixed sun (used as it stands, not normalised).
    float tunnelAmbient[3] = {0.3f, 0.3f, 0.3f};
    float tunnelSunDirection[3] = {0.707f, 0.707f, 1.7f};

    void SetFogColor(float r, float g, float b);
};

RendererLightState& GetLightState();
// Developer switch: the day runs with the views drawn instead of the game ticks.
int32_t& DayCycleSwitch();

// Works out the time of day from the game clock and evaluates the level environment at that time; in a view into
// the tunnels the tunnel light replaces the sun, ambient and fog. The scene light of the meshes follows.
void GraphUpdateTimeOfDay();
