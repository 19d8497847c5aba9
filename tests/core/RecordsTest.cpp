/*
 * Pins down the byte layout of small value records and of the random seeds, and the edge rules of
 * rectangles. The stream tests write values to a byte vector, compare or reload it, and then feed
 * in a shortened one to see the load fail. The seed test works on global generator state, so the
 * order of seeding, saving, drawing and loading matters.
 */
#include "MemoryBytes.h"
#include "core/CByte3.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CShort3.h"
#include "core/GameRandom.h"
#include "core/PtInRect.h"

#include <gtest/gtest.h>

#include <vector>

using namespace memorybytes;

TEST(Records, StreamForms)
{
    CShort3 s3(1, -2, 300);
    CByte3 b3(1, 2, 255);
    CInt4 i4(-1, 2, 0x01020304, INT32_MIN);
    CGuid guid = CGuid::FromText("04030201-0605-0807-090a-0b0c0d0e0f10");
    std::vector<uint8_t> bytes = Written(
        [&](CStream& s)
        {
            EXPECT_EQ(s3.Save(s), 1);
            EXPECT_EQ(b3.Save(s), 1);
            EXPECT_EQ(i4.Save(s), 1);
            EXPECT_EQ(guid.Save(s), 1);
        });
    // Shorts are stored low byte first: -2 is FE FF, and 300 is 0x012C, so 2C 01.
    std::vector<uint8_t> expected = {0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 1, 2, 255};
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0x80})
    {
        expected.push_back(b);
    }
    // The first three GUID groups are stored low byte first (04030201 becomes 01 02 03 04) and the
    // last eight bytes in text order, which gives 1 to 16.
    for (uint8_t b = 1; b <= 16; ++b)
    {
        expected.push_back(b);
    }
    EXPECT_EQ(bytes, expected);

    CShort3 s3b;
    CByte3 b3b;
    CInt4 i4b;
    CGuid guidb;
    ReadFrom(bytes,
             [&](CStream& s)
             {
                 EXPECT_EQ(s3b.Load(s), 1);
                 EXPECT_EQ(b3b.Load(s), 1);
                 EXPECT_EQ(i4b.Load(s), 1);
                 EXPECT_EQ(guidb.Load(s), 1);
             });
    EXPECT_EQ(s3b, s3);
    EXPECT_EQ(b3b, b3);
    EXPECT_EQ(i4b, i4);
    EXPECT_EQ(guidb, guid);

    // A short stream: the failure is reported, not hidden.
    ReadFrom({1, 0, 2}, [&](CStream& s) { EXPECT_EQ(s3b.Load(s), 0); });
    // One byte short of the 16 a GUID needs.
    ReadFrom(std::vector<uint8_t>(15, 7), [&](CStream& s) { EXPECT_EQ(guidb.Load(s), 0); });
    EXPECT_EQ(guidb, guid) << "a failed GUID read keeps the old value";
}

TEST(Records, RectHelpers)
{
    CInt4 rect;
    EXPECT_EQ(InitRect(rect, 1, 2, 3, 4), CInt4(1, 2, 3, 4));
    EXPECT_EQ(ClearRect(rect), CInt4());
}

TEST(Records, PointsOnTheLeftAndTopEdgesAreInsideThoseOnTheRightAndBottomOutside)
{
    const CInt4 rect(2, 3, 6, 8);
    struct Point
    {
        int32_t x;
        int32_t y;
        bool inside;
    };
    for (const Point& p : {Point{2, 3, true}, Point{5, 7, true}, Point{6, 5, false}, Point{4, 8, false},
                           Point{1, 5, false}, Point{4, 2, false}})
        EXPECT_EQ(PtInRect(rect, p.x, p.y), p.inside) << p.x << "," << p.y;
    // Left equals right here, so no x is at least 4 and also below 4: an empty rectangle contains
    // nothing.
    EXPECT_FALSE(PtInRect(CInt4(4, 4, 4, 9), 4, 5));
}

TEST(GameRandom, SavedSeedsReproduceEveryStream)
{
    SeedGameRandom(0x1234);
    GameRand1(0);
    GraphRand31();
    std::vector<uint8_t> bytes = Written([](CStream& s) { EXPECT_EQ(SaveGameSeeds(s), 1); });
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes[0], g_gameSeeds[0] & 0xFF);
    auto drawAll = []
    {
        // A braced list is evaluated left to right, so both calls draw from the generators in the
        // same order.
        return std::vector<int32_t>{GameRand1(0), GameRand2(0), GameRand3(0), GameRand4(0),  Rand(),
                                    GameRand7(0), GraphRand(),  GraphRand2(), GraphRand31(), GraphRand31b()};
    };
    std::vector<int32_t> first = drawAll();
    ReadFrom(bytes, [](CStream& s) { EXPECT_EQ(LoadGameSeeds(s), 1); });
    EXPECT_EQ(drawAll(), first);

    // A truncated block changes no seed.
    uint32_t before = g_gameSeeds[10];
    // The 44 bytes hold eleven 32-bit values; cutting to 40 drops the last one.
    bytes.resize(40);
    ReadFrom(bytes, [](CStream& s) { EXPECT_EQ(LoadGameSeeds(s), 0); });
    EXPECT_EQ(g_gameSeeds[10], before);
}
