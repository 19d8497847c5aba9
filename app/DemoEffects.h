#pragma once

#include "app/DemoObjects.h"

#include <cstdint>

class CW;

// The demo scene's effects: a looping explosion, an electrical bolt towards a point and a track on the ground, each
// drawn for a small owner whose life loops over 40 ticks. Their meshes come from meshFor ("Demo\Explosion",
// "Demo\Bolt", "Demo\Track"); an owner whose mesh is missing is left out. Answers how many were placed.
int32_t AddDemoEffects(CW& world, DemoMeshSource meshFor);
// While off, the owners' lives do not run: their effects draw nothing and add no light (on at start).
void SetDemoEffectsRunning(bool on);
inline constexpr int32_t DemoEffectLife = 40;
