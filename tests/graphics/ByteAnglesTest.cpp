/*
 * Checks the angle functions that divide a full turn into 256 steps, so that 64 is a quarter turn.
 * Directions start at 0 along negative y and go through 64 at positive x, 128 at positive y and
 * 192 at negative x. The same scale serves for elevation and for the rotation rows, whose first
 * row is the local x axis. The fixture fills the math tables before each test.
 */
#include "graphics/device/ByteAngles.h"

#include "core/MathTables.h"

#include <gtest/gtest.h>

namespace
{

class ByteAngles : public ::testing::Test
{
protected:
    void SetUp() override { InitMathTables(); }
};

TEST_F(ByteAngles, DirectionOfAVector)
{
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t angle;
    };
    // Worked example: (2, 1) lies 26.6 degrees past positive x, which is 18.9 steps, and 64 + 18.9
    // rounds to 83. The null vector gives 64, the same as positive x.
    const Case cases[] = {
        {1, 0, 64},
        {0, 1, 128},
        {-1, 0, 192},
        {0, -1, 0},
        {0, 0, 64},
        {1, 1, 96},
        {2, 1, 83},
        {1, 2, 109},
        {1, -1, 32},
        {2, -1, 45},
        {1, -2, 19},
        {-1, 1, 160},
        {-2, 1, 173},
        {-1, 2, 147},
        {-1, -1, 224},
        {-2, -1, 211},
        {-1, -2, 237},
        {2000000000, -1, 64},
        // Large components must not overflow the ratio.
        {-2000000000, -2000000000, 224},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectionAngle(c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST_F(ByteAngles, ElevationOfAVerticalComponent)
{
    struct Case
    {
        int32_t z;
        int32_t length;
        int32_t angle;
    };
    // Level is 0, straight up 64 and straight down 192. A length of 0 leaves the sign of z to
    // decide. Negative elevations wrap: (-1, 2) is 19 steps below level, hence 256 - 19 = 237.
    const Case cases[] = {
        {0, 0, 0},  {0, 7, 0},  {5, 0, 64},   {-5, 0, 192}, {1, 1, 32},
        {1, 2, 19}, {2, 1, 45}, {-1, 2, 237}, {-2, 1, 211}, {-1, 1, 224},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElevationAngle(c.z, c.length), c.angle) << c.z << "," << c.length;
    EXPECT_EQ(HorizontalLength(-4, 3), 5);
    EXPECT_EQ(HorizontalLength(3, -4), 5);
}

TEST_F(ByteAngles, RotationFromThreeAngleBytes)
{
    float rows[3][3];
    // Direction 64 is positive x, so the local axes coincide with the world's.
    RotationFromAngles(64, 0, 0, rows);
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(rows[i][j], identity[i][j]) << i << "," << j;
    }

    // Direction 0 turns the local x axis to negative y, as the first row shows.
    RotationFromAngles(0, 0, 0, rows);
    const float zero[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(rows[i][j], zero[i][j]) << i << "," << j;
    }
    // That frame turns every vector into itself.
    const Vec3 v = TurnVector(rows, {1.5f, -2.0f, 3.0f});
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.0f);

    // The local x axis points in the direction, and the angles wrap modulo 256.
    RotationFromAngles(128 + 256, 0, 0, rows);
    // 384 wraps to 128, which is positive y.
    EXPECT_EQ(rows[0][0], 0.0f);
    EXPECT_EQ(rows[0][1], 1.0f);

    // A pitch of 64 lifts the local x axis straight up; a pitch of -64 points it down.
    RotationFromAngles(64, 64, 0, rows);
    // The third column is the height. The pitched values are compared with a tolerance, the level
    // ones above exactly.
    EXPECT_NEAR(rows[0][2], 1.0f, 1e-6f);
    RotationFromAngles(64, -64, 0, rows);
    EXPECT_NEAR(rows[0][2], -1.0f, 1e-6f);
}

} // namespace
