#pragma once

#include <cstdint>

// The particle budget's quality level: level 1 aims at the medium budget, level 2 at the high one, every other level
// at the low one.
void ParticlesSetQuality(int32_t level);
int32_t ParticlesGetQuality();
int32_t ParticlesGetBudget();
// Once per drawn view: the particle quality of the frame from the particles drawn in the one before.
void UpdateParticleBudget();
