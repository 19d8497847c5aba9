#pragma once

#include "app/DemoObjects.h"

#include <cstdint>

// The demo scene, the same on every machine: a single game (state 1) on a 128 x 128 demo world in slot 0 with one
// local human, the demo terrain's pictures and environment, the demo objects around the centre (their meshes from
// meshFor, or from the mesh cache when it is null) and one view over the whole screen looking at the world's
// centre. The scene "tunnels" also digs the demo tunnel level under the centre and puts the view's camera on it;
// "rain" and "snow" put a still cloud of that weather, at its densest, over the western half of the map.
// 1, or 0 when the world could not be made or the scene name is unknown.
int32_t EnterDemoScene(DemoMeshSource meshFor = nullptr, const char* scene = nullptr);

// Stops the day at a time of day (0..255): the day no longer follows the game ticks.
void SetFixedTimeOfDay(int32_t timeOfDay);

inline constexpr char DemoSceneTerrain[] = "Terrains\\Demo.tex";
// The scene name of the demo tunnel level.
inline constexpr char DemoSceneTunnels[] = "tunnels";
inline constexpr char DemoSceneRain[] = "rain";
inline constexpr char DemoSceneSnow[] = "snow";
// The scene "previews" adds the demo placement previews (a green tower with its turrets, a red tower, a turret on the
// cell under the cursor and a fire) to the plain scene.
inline constexpr char DemoScenePreviews[] = "previews";
