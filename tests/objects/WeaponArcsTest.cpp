// Shot geometry: distances in space, elevations and the rise of bent shots.
#include "objects/equipment/WeaponArcs.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(WeaponArcs, SpaceDistancesAndElevations)
{
    struct Case
    {
        int32_t dx, dy, dz;
        int32_t distance;
        int32_t elevation;
    };
    const Case cases[] = {
        {256, 0, 0, 256, 0},
        {0, 0, 0, 0, 0},
        // Straight up and down, whatever the size.
        {0, 0, 100, 100, 64},
        {0, 0, -512, 512, -64},
        // Largest, half the middle, a quarter of the smallest, in any order of the axes.
        {300, -100, 40, 360, 5},
        {-40, 100, -300, 360, -49},
        {7, 7, 7, 11, 25},
        // The plane distance of (256, 256) is 384: rising by as much is half way up.
        {256, 256, 384, 576, 32},
        {-256, 0, -256, 384, -32},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SpaceDistance(c.dx, c.dy, c.dz), c.distance) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(ElevationOf(c.dx, c.dy, c.dz), c.elevation) << c.dx << " " << c.dy << " " << c.dz;
    }
}

TEST(WeaponArcs, ApexRiseAndArcsHalfATurnFromTheLine)
{
    struct Case
    {
        int32_t horizontal, arc, line;
        bool exists;
        int32_t rise;
    };
    const Case cases[] = {
        // The arc of the line itself is the line.
        {1024, 20, 20, true, 0},
        // An eighth of a turn above the line: 1024 * (1 - cos 45) / sin 45 / 2 = 212.08.
        {1024, 32, 0, true, 212},
        {1024, 40, 8, true, 212},
        // Below the line the rise is negative.
        {1024, 0, 32, true, -212},
        {0, 32, 0, true, 0},
        // Half a turn from the line, either way round: no such arc (the sine is 0).
        {1024, 64, -64, false, 0},
        {1024, -64, 64, false, 0},
        {1, 127, -1, false, 0},
    };
    for (const Case& c : cases)
    {
        int32_t rise = -7;
        EXPECT_EQ(ArcApexRise(c.horizontal, c.arc, c.line, rise), c.exists)
            << c.horizontal << " " << c.arc << " " << c.line;
        EXPECT_EQ(rise, c.rise) << c.horizontal << " " << c.arc << " " << c.line;
    }
    // One step short of half a turn the arc is steep but exists: 256 * (1 + cos 1.4) / sin 1.4 / 2 = 10430.
    int32_t rise = 0;
    EXPECT_TRUE(ArcApexRise(256, 63, -64, rise));
    EXPECT_NEAR(rise, 10430, 2);
}
