// The lens flare: where the projected sun lies, and which element squares of a flare are drawn.
#include "graphics/device/Math3D.h"
#include "graphics/frame/CLensFlare.h"
#include "graphics/frame/FrameOverlays.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace
{

TEST(LensFlareSun, OnlyASunBetweenTheEyeAndTheFarPlaneGivesAnOffset)
{
    const struct
    {
        Vec4 sun;
        bool shown;
        float x, y;
    } cases[] = {
        // The middle of the screen.
        {{0.0f, 0.0f, 0.5f, 1.0f}, true, 0.0f, 0.0f},
        // Right and up in clip space: right and up on a screen counting y downwards, scaled by w.
        {{1.0f, 0.5f, 1.0f, 2.0f}, true, 200.0f, -75.0f},
        // Off the screen's edges but in front: still an offset (the elements decide what shows).
        {{-3.0f, 0.0f, 0.5f, 1.0f}, true, -1200.0f, 0.0f},
        // Behind the eye (w < 0 flips the depth), on the near plane, on and beyond the far plane, at infinity.
        {{0.0f, 0.0f, 0.5f, -1.0f}, false, 0.0f, 0.0f},
        {{0.0f, 0.0f, 0.0f, 1.0f}, false, 0.0f, 0.0f},
        {{0.0f, 0.0f, 1.0f, 1.0f}, false, 0.0f, 0.0f},
        {{0.0f, 0.0f, 2.0f, 1.0f}, false, 0.0f, 0.0f},
        {{1.0f, 1.0f, 1.0f, 0.0f}, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        float x = -1.0f;
        float y = -1.0f;
        EXPECT_EQ(LensFlareSunOffset(c.sun, 800.0f, 600.0f, x, y), c.shown) << c.sun.z << " / " << c.sun.w;
        if (c.shown)
        {
            EXPECT_FLOAT_EQ(x, c.x);
            EXPECT_FLOAT_EQ(y, c.y);
        }
    }
}

void SetElements(CLensFlare& flare, std::initializer_list<std::pair<float, float>> sizeAndPlace)
{
    flare.SetElementCount(static_cast<int32_t>(sizeAndPlace.size()));
    int32_t i = 0;
    for (const auto& [size, place] : sizeAndPlace)
    {
        flare.sizes[i] = size;
        flare.positions[i] = place;
        ++i;
    }
}

TEST(LensFlareSquares, ElementsLieOnTheLineThroughTheSunAndTheFirstOffTheScreenEndsTheFlare)
{
    // Sun 300 pixels right of and 100 above the centre of an 800 x 600 screen.
    CLensFlare flare;
    SetElements(flare, {{2.0f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.0f}, {3.0f, -1.0f}});
    LensFlareSquare squares[CLensFlare::MaxElements];
    ASSERT_EQ(LensFlareSquares(flare, 300.0f, -100.0f, 800.0f, 600.0f, squares), 4);
    const LensFlareSquare want[4] = {
        {668.0f, 168.0f, 732.0f, 232.0f}, // at the sun, 64 pixels wide
        {534.0f, 234.0f, 566.0f, 266.0f}, // half way
        {392.0f, 292.0f, 408.0f, 308.0f}, // the centre
        {52.0f, 352.0f, 148.0f, 448.0f},  // mirrored beyond the centre
    };
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(squares[i].left, want[i].left) << i;
        EXPECT_FLOAT_EQ(squares[i].top, want[i].top) << i;
        EXPECT_FLOAT_EQ(squares[i].right, want[i].right) << i;
        EXPECT_FLOAT_EQ(squares[i].bottom, want[i].bottom) << i;
    }

    // The sun far to the right: the element at the sun lies off the screen, and so the elements after it are not
    // drawn either, though the centre one would be visible.
    EXPECT_EQ(LensFlareSquares(flare, 1000.0f, 0.0f, 800.0f, 600.0f, squares), 0);
    // Only the mirrored last element leaves the screen: three drawn.
    CLensFlare wide;
    SetElements(wide, {{1.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, -0.5f}, {1.0f, -2.0f}, {1.0f, 0.0f}});
    EXPECT_EQ(LensFlareSquares(wide, 300.0f, 0.0f, 800.0f, 600.0f, squares), 3);
    // An edge touching the screen's edge still counts as on the screen.
    CLensFlare touching;
    SetElements(touching, {{1.0f, 1.0f}});
    EXPECT_EQ(LensFlareSquares(touching, 416.0f, 0.0f, 800.0f, 600.0f, squares), 1);
    EXPECT_EQ(LensFlareSquares(touching, 416.5f, 0.0f, 800.0f, 600.0f, squares), 0);
    // A flare without elements draws nothing.
    const CLensFlare empty;
    EXPECT_EQ(LensFlareSquares(empty, 0.0f, 0.0f, 800.0f, 600.0f, squares), 0);
}

} // namespace
