/*
 * Checks the lookup tables at points whose values are known. Angles are counted in 256 steps to a
 * full turn, so index 64 is a quarter turn and 32 is 45 degrees.
 */
#include "core/MathTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MathTables, TrigonometricTables)
{
    // Exact comparison on purpose: a cosine computed from a rounded pi/2 is tiny but not zero.
    EXPECT_EQ(CosTable[64], 0.0f);
    EXPECT_EQ(CosTable[192], 0.0f);
    EXPECT_EQ(SinTable[128], 0.0f);
    EXPECT_EQ(TanTable[128], 0.0f);
    EXPECT_EQ(SinTable[64], 1.0f);
    EXPECT_EQ(CosTable[128], -1.0f);
    EXPECT_EQ(CosTable[0], 1.0f);
    EXPECT_FLOAT_EQ(SinTable[32], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(TanTable[32], 1.0f);
    // Just below a quarter turn: very large but finite.
    EXPECT_TRUE(std::isfinite(TanTable[64]));
    EXPECT_GT(TanTable[64], 1e9f);
    EXPECT_GT(TanTable[192], 1e9f);
    // The minimap reads the sine table through the cosine table.
    EXPECT_EQ(&CosTable[256], &SinTable[0]);
    EXPECT_EQ(CosTable[256 + 32], SinTable[32]);
}

TEST(MathTables, ByteTables)
{
    EXPECT_EQ(BitCountTable[0], 0);
    EXPECT_EQ(BitCountTable[255], 8);
    // 0xA5 is 1010 0101, four bits set.
    EXPECT_EQ(BitCountTable[0xA5], 4);
    const uint8_t noise[] = {0, 207, 233, 142, 158};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(NoiseByteTable[i], noise[i]) << i;
    }
}

TEST(MathTables, ArctangentAndDistanceTables)
{
    EXPECT_EQ(AtanTable[0], 0);
    // The index is the ratio times 256, so 256 means 1, whose arctangent is 45 degrees or 32
    // steps.
    EXPECT_EQ(AtanTable[256], 32);
    EXPECT_EQ(AtanTable[128], 19); // atan(0.5) = 0.4636 rad = 18.89 steps
    for (int r = 1; r < AtanTableSize; ++r)
    {
        EXPECT_GE(AtanTable[r], AtanTable[r - 1]);
    }
    EXPECT_EQ(DistanceTable[0][0], 0);
    EXPECT_EQ(DistanceTable[3][4], 5);
    EXPECT_EQ(DistanceTable[1][1], 1);
    // Rounded to the nearest integer: the root of 8192 is 90.51, giving 91, while 1.41 above gives
    // 1.
    EXPECT_EQ(DistanceTable[64][64], 91);
    EXPECT_EQ(DistanceTable[64][0], 64);
}

TEST(MathTables, RebuildingGivesTheSameTables)
{
    float tan64 = TanTable[64];
    uint8_t noise = NoiseByteTable[200];
    // The noise bytes match only if a rebuild starts its sequence afresh.
    InitMathTables();
    EXPECT_EQ(TanTable[64], tan64);
    EXPECT_EQ(NoiseByteTable[200], noise);
}
