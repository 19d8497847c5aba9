#pragma once

#include "app/DemoObjects.h"

#include <cstdint>

class CW;

// The demo scene's placement previews, made through the game logic's preview table: a green tower with its two
// turrets, a red tower, a turret on the cell under the cursor and a fire's particles, around the centre of the demo
// world. Their meshes come from meshFor ("Demo\Tower", "Demo\Turret", "Fire"); a missing one leaves its preview out.
// Answers how many were made; earlier ones are deleted first.
int32_t AddDemoPreviews(CW& world, DemoMeshSource meshFor);
// Deletes them.
void ClearDemoPreviews();
// Deletes them when they were made for that world (the world is going away).
void ForgetDemoPreviewsOf(const CW* world);
inline constexpr int32_t DemoPreviewCount = 4;
