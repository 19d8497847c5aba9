#include "graphics/frame/FrameRandom.h"

#include "core/GameRandom.h"

namespace
{

// The C runtime's generator starts as if seeded with 1.
uint32_t g_state = 1;

} // namespace

int32_t FrameRand()
{
    g_state = g_state * RandomMultiplier + RandomIncrement;
    return static_cast<int32_t>((g_state >> 16) & 0x7FFF);
}

void FrameSeedRandom(uint32_t seed)
{
    g_state = seed;
}
