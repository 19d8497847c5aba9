/*
 * Steps one 32-bit linear congruential state per stream and returns its high bits, because the low
 * bits of such a generator repeat after short periods. The public draws only choose a stream
 * number and go through Draw15, Draw31 or DrawLogged. Seeding, resetting, saving and loading work
 * on the same global array, which all threads share without a lock.
 */
#include "core/GameRandom.h"

#include "core/CHashStream.h"
#include "core/CStream.h"

uint32_t g_gameSeeds[GameSeedCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace
{
RandomTraceHook s_traceHook = nullptr;
// Kept per thread: peers that seed it alike on the same thread draw the same numbers, whatever other threads draw.
thread_local uint32_t s_crtState = 1;

uint32_t Step(uint32_t& seed)
{
    // Unsigned arithmetic wraps at 32 bits. From seed 1 the new state is 2745024, and its bits
    // from 16 up give a first draw of 41.
    seed = seed * RandomMultiplier + RandomIncrement;
    return seed;
}

int32_t Draw15(int stream)
{
    // Stream numbers count from 1 and are not checked; only 1 to GameSeedCount stay inside the
    // array.
    return static_cast<int32_t>((Step(g_gameSeeds[stream - 1]) >> 16) & 0x7FFF);
}

int32_t Draw31(int stream)
{
    // Dropping the lowest bit keeps the result non-negative in an int32_t.
    return static_cast<int32_t>(Step(g_gameSeeds[stream - 1]) >> 1);
}

int32_t DrawLogged(int stream, int32_t tag)
{
    int32_t result = Draw15(stream);
    if (s_traceHook != nullptr)
    {
        s_traceHook(stream, tag, result);
    }
    return result;
}
} // namespace

void SetRandomTraceHook(RandomTraceHook hook)
{
    s_traceHook = hook;
}

void CrtSeedRandom(uint32_t seed)
{
    s_crtState = seed;
}

int32_t CrtRandom()
{
    return static_cast<int32_t>((Step(s_crtState) >> 16) & 0x7FFF);
}

void SeedGameRandom(uint32_t seed)
{
    // Leaves this thread's CrtRandom sequence restarted and eleven draws on; each stream seed lies
    // between 0 and 32767.
    CrtSeedRandom(seed);
    for (uint32_t& s : g_gameSeeds)
    {
        s = static_cast<uint32_t>(CrtRandom());
    }
}

void ResetGameSeeds()
{
    for (uint32_t& s : g_gameSeeds)
    {
        s = 1;
    }
}

int SaveGameSeeds(CStream& stream)
{
    // Streams 9 and 11 also serve effects without an owner, which each machine's interface makes as it draws, so
    // the state hash leaves their seeds out.
    const bool hashing = IsWritingStateHash();
    for (int i = 0; i < GameSeedCount; ++i)
    {
        const bool ownerless = i == 8 || i == 10;
        // A zero takes the place of a skipped seed, so the hash still gets eleven words.
        stream.WriteUInt(hashing && ownerless ? 0 : g_gameSeeds[i]);
    }
    return stream.IsGood() ? 1 : 0;
}

int LoadGameSeeds(CStream& stream)
{
    uint32_t seeds[GameSeedCount] = {};
    for (uint32_t& seed : seeds)
    {
        stream.ReadUInt(seed);
    }
    if (!stream.IsGood())
    {
        return 0;
    }
    for (int i = 0; i < GameSeedCount; ++i)
    {
        g_gameSeeds[i] = seeds[i];
    }
    return 1;
}

int32_t GameRand1(int32_t tag)
{
    return DrawLogged(1, tag);
}

int32_t GameRand2(int32_t tag)
{
    return DrawLogged(2, tag);
}

int32_t GameRand3(int32_t tag)
{
    return DrawLogged(3, tag);
}

int32_t GameRand4(int32_t tag)
{
    return DrawLogged(4, tag);
}

int32_t GameRand7(int32_t tag)
{
    return DrawLogged(7, tag);
}

int32_t Rand(int32_t /*tag*/)
{
    return Draw15(5);
}

int32_t GraphRand()
{
    return Draw15(8);
}

int32_t GraphRand2(int32_t /*tag*/)
{
    return Draw15(9);
}

int32_t GraphRand31()
{
    return Draw31(10);
}

int32_t GraphRand31b(int32_t /*tag*/)
{
    return Draw31(11);
}
