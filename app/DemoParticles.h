#pragma once

#include "app/DemoObjects.h"

#include <cstdint>

class CW;

// The demo scene's burning: two fires and a spark fountain, particle objects without an owner standing on the demo
// terrain near the centre. Their emitter meshes come from meshFor ("Fire", "Sparks"; a missing one leaves its
// effect out). They are stepped once per game tick after the game's own tick and drawn by the frame after the
// dynamic objects. Answers how many were placed; earlier ones are dropped first.
int32_t AddDemoParticles(CW& world, DemoMeshSource meshFor);
// One step of each, on the game thread after the game's tick; a fountain whose bursts have ended starts again. When
// the game no longer shows the world they were placed in, they are dropped instead.
void StepDemoParticles();
// Drops them; their meshes go back to the cache.
void ClearDemoParticles();
// Drops them when they were placed in that world (the world is going away).
void ForgetDemoParticlesOf(const CW* world);
// How many the scene holds now.
int32_t DemoParticleCount();
inline constexpr int32_t DemoParticlePlaces = 3;
