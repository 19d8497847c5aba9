#include "graphics/particles/ParticleQuality.h"

namespace
{

struct Budget
{
    int32_t level = 1;
    int32_t current = 1000;
    int32_t low = 400;
    int32_t medium = 700;
    int32_t high = 1500;
};

Budget& B()
{
    static Budget budget;
    return budget;
}

} // namespace

void ParticlesSetQuality(int32_t level)
{
    Budget& b = B();
    b.level = level;
    b.current = level == 1 ? b.medium : level == 2 ? b.high : b.low;
}

int32_t ParticlesGetQuality()
{
    return B().level;
}

int32_t ParticlesGetBudget()
{
    return B().current;
}

// The budget follows the particles drawn once the particle system counts them; until then it stays as set.
void UpdateParticleBudget() {}
