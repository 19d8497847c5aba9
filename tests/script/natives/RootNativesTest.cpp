#include "script/natives/RootNatives.h"

#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptClasses.h"

#include <gtest/gtest.h>

TEST(RootNatives, DistancesRootsAndRandomNumbers)
{
    EXPECT_EQ(rootnatives::GetDistance(3, 4, 10, 1), 7);
    EXPECT_EQ(rootnatives::GetDistance(INT32_MIN, 0, INT32_MAX, 0), INT32_MAX);
    struct Root
    {
        int32_t x;
        int32_t root;
    };
    for (const Root& r : {Root{15, 3}, Root{16, 4}, Root{-1, 0}, Root{0, 0}, Root{INT32_MAX, 46340}})
        EXPECT_EQ(rootnatives::Sqrt(r.x), r.root) << r.x;

    ResetGameSeeds();
    const uint32_t seed = g_gameSeeds[0];
    EXPECT_EQ(rootnatives::Random(0), 0);
    EXPECT_EQ(rootnatives::Random(-5), 0);
    EXPECT_EQ(g_gameSeeds[0], seed);
    EXPECT_EQ(rootnatives::Random(1), 0);
    EXPECT_NE(g_gameSeeds[0], seed);
}

TEST(RootNatives, TheGameBindsThemInTheNativeTable)
{
    RegisterScriptClasses();
    BindScriptNatives();
    CNativeTable& table = CNativeTable::Instance();
    const int32_t distance = table.Find("ScriptRoot", "GetDistance", "int,int,int,int");
    ASSERT_EQ(distance, 4);
    const uint32_t arguments[] = {3, 4, 10, 1};
    EXPECT_EQ(table.Call({distance, arguments, 4, nullptr}), 7u);
    g_nGameTick = 1234;
    EXPECT_EQ(table.Call({1, nullptr, 0, nullptr}), 1234u); // GetGameTick
    EXPECT_NE(table.Get(15)->thunk, nullptr);               // Ignore(Class7)
    EXPECT_EQ(table.Get(1714)->thunk, nullptr);             // not built yet
}
