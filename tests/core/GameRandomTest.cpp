/*
 * Pins the exact numbers of the game's random streams and of the per-thread runtime generator that
 * seeds them, so a change to either sequence fails here. The stream seeds live in the global
 * g_gameSeeds and outlast a test, so a test that checks them resets or reseeds first. Logged draws
 * reach the test through a trace hook that appends to a shared list.
 */
#include "core/GameRandom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Draw
{
    int stream;
    int32_t tag;
    int32_t result;
    bool operator==(const Draw&) const = default;
};
// Record gets no context argument, so the draws land in this global; clear it before installing
// the hook.
std::vector<Draw> s_draws;
void Record(int stream, int32_t tag, int32_t result)
{
    s_draws.push_back({stream, tag, result});
}
} // namespace

TEST(GameRandom, DocumentedValuesAfterReset)
{
    ResetGameSeeds();
    s_draws.clear();
    SetRandomTraceHook(&Record);
    EXPECT_EQ(GameRand1(846), 41);
    // One step from seed 1: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41, the value just
    // drawn.
    EXPECT_EQ(g_gameSeeds[0], 2745024u);
    EXPECT_EQ(GameRand1(12), 18467);
    // The 31-bit draws keep more of the seed: 2745024 >> 1 = 1372512.
    EXPECT_EQ(GraphRand31(), 1372512);
    EXPECT_EQ(GraphRand31b(), 1372512);
    EXPECT_EQ(Rand(), 41); // unlogged
    EXPECT_EQ(GameRand7(5), 41);
    SetRandomTraceHook(nullptr);
    EXPECT_EQ(s_draws, (std::vector<Draw>{{1, 846, 41}, {1, 12, 18467}, {7, 5, 41}}));
}

TEST(GameRandom, StreamsAreIndependent)
{
    ResetGameSeeds();
    for (int i = 0; i < 10; ++i)
    {
        GraphRand();
        GraphRand2();
        GraphRand31();
        GraphRand31b();
    }
    for (int i = 1; i <= 7; ++i)
    {
        // Stream n keeps its seed at index n - 1.
        EXPECT_EQ(g_gameSeeds[i - 1], 1u) << "graphics draws touched game stream " << i;
    }
    GameRand2(0);
    GameRand3(0);
    GameRand4(0);
    EXPECT_EQ(g_gameSeeds[0], 1u);
    EXPECT_EQ(g_gameSeeds[4], 1u);
    EXPECT_NE(g_gameSeeds[1], 1u);
}

TEST(GameRandom, SeedingTakesTheNextElevenRuntimeValues)
{
    SeedGameRandom(1);
    const uint32_t expected[GameSeedCount] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705};
    for (int i = 0; i < GameSeedCount; ++i)
    {
        EXPECT_EQ(g_gameSeeds[i], expected[i]) << "seed " << i + 1;
    }
    // The twelfth value of the sequence comes next, so seeding took exactly eleven.
    EXPECT_EQ(CrtRandom(), 28145);
}

// The runtime generator is per thread: two threads seeded alike draw the same numbers, whatever the other draws.
TEST(GameRandom, TheRuntimeGeneratorIsKeptPerThread)
{
    const auto draws = [](uint32_t seed, int32_t count)
    {
        CrtSeedRandom(seed);
        std::vector<int32_t> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(CrtRandom());
        return out;
    };
    CrtSeedRandom(5);
    const int32_t mainFirst = CrtRandom();
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    // Both threads may run at once; with a shared state their draws would mix and the lists
    // differ.
    std::thread first([&] { a = draws(77, 1000); });
    std::thread second([&] { b = draws(77, 1000); });
    first.join();
    second.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, draws(77, 1000));
    CrtSeedRandom(5);
    EXPECT_EQ(CrtRandom(), mainFirst) << "the main thread's state is its own";
    std::thread fresh([&] { a = {CrtRandom()}; });
    fresh.join();
    CrtSeedRandom(1);
    EXPECT_EQ(a.front(), CrtRandom()) << "a new thread starts from seed 1";
}
