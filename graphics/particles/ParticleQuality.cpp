/*
 * Turns the number of particles drawn in a view into a skip factor for later births. The drawing
 * adds to the frame count, UpdateParticleBudget compares it with the current budget and clears it,
 * and the result is read through ParticlesGetSkipFactor. All functions share one static Budget.
 */
#include "graphics/particles/ParticleQuality.h"

namespace
{

struct Budget
{
    int32_t enabled = 1;
    int32_t skip = 1;
    // Stands until a quality or a budget is set, although level 1 names the medium budget.
    int32_t current = 1000;
    int32_t level = 1;
    int32_t low = 400;
    int32_t medium = 700;
    int32_t high = 1500;
    int32_t frameCount = 0;
};

Budget& B()
{
    static Budget budget;
    return budget;
}

// The floor also keeps UpdateParticleBudget from dividing by zero.
int32_t AtLeastTen(int32_t value)
{
    return value >= 10 ? value : 10;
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

int32_t ParticlesGetSkipFactor()
{
    return B().skip;
}

int32_t ParticlesGetFrameCount()
{
    return B().frameCount;
}

void ParticlesAddFrameCount(int32_t count)
{
    B().frameCount += count;
}

void UpdateParticleBudget()
{
    Budget& b = B();
    const int32_t count = b.frameCount;
    b.frameCount = 0;
    // With a budget of 700, counts below 466 give 1, 466 to 699 give 2, 700 to 1399 give 3 and
    // 1400 gives 4.
    if (b.enabled != 0 && count >= 2 * b.current / 3)
        b.skip = count < b.current ? 2 : count / b.current + 2;
    else
        b.skip = 1;
}

void ParticlesSetBudgetOn(int32_t on)
{
    Budget& b = B();
    b.enabled = on;
    if (on == 0)
        b.skip = 1;
}

void ParticlesSetBudget(int32_t budget)
{
    B().current = AtLeastTen(budget);
}

void ParticlesSetLowBudget(int32_t budget)
{
    B().low = AtLeastTen(budget);
}

void ParticlesSetMediumBudget(int32_t budget)
{
    B().medium = AtLeastTen(budget);
}

void ParticlesSetHighBudget(int32_t budget)
{
    B().high = AtLeastTen(budget);
}

int32_t ParticlesGetLevelBudget(int32_t level)
{
    const Budget& b = B();
    return level == 1 ? b.medium : level == 2 ? b.high : b.low;
}

void ParticlesResetFrameBudget()
{
    Budget& b = B();
    b.skip = 1;
    b.frameCount = 0;
}

void ParticlesResetBudget()
{
    B() = Budget();
}
