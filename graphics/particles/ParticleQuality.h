#pragma once

#include <cstdint>

// The particle budget: the particles the drawing went through in a view become a skip factor that thins out the
// particles born afterwards. The quality level picks the budget: level 1 the medium budget, level 2 the high one,
// every other level the low one.
void ParticlesSetQuality(int32_t level);
int32_t ParticlesGetQuality();
int32_t ParticlesGetBudget();
// 1: every new particle is drawn; larger values draw fewer.
int32_t ParticlesGetSkipFactor();
// Particles the drawing went through since the last budget update; the drawing adds to it.
int32_t ParticlesGetFrameCount();
void ParticlesAddFrameCount(int32_t count);
// Once per drawn view: the skip factor from the frame count, which starts again from 0.
void UpdateParticleBudget();
// The console's settings: thinning on or off (off also sets the skip factor to 1), the current budget and the three
// level budgets (a level budget is used from the next ParticlesSetQuality). Budgets below 10 are stored as 10.
void ParticlesSetBudgetOn(int32_t on);
void ParticlesSetBudget(int32_t budget);
void ParticlesSetLowBudget(int32_t budget);
void ParticlesSetMediumBudget(int32_t budget);
void ParticlesSetHighBudget(int32_t budget);
int32_t ParticlesGetLevelBudget(int32_t level);
// A new game: the skip factor and the frame count start again; the budgets and switches stay.
void ParticlesResetFrameBudget();
// Every value back to its start (tests).
void ParticlesResetBudget();
