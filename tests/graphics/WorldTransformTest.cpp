/*
 * Exercises a transform that holds a world matrix, a view-projection matrix and their product.
 * Setters only mark the product as dirty; the next projection or read of the product recomputes it
 * and clears the mark. Push and Pop save and restore both matrices on a stack of fixed size, and
 * pushes refused by a full stack are counted so that later pops still pair up. Vectors are rows,
 * so a translation stands in row 3 of a matrix.
 */
#include "core/MathTables.h"
#include "graphics/device/CWorldTransform.h"

#include <gtest/gtest.h>

namespace
{

Mat4 Translation(float x, float y, float z)
{
    Mat4 m = MatrixIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Mat4 Scale(float s)
{
    Mat4 m = MatrixIdentity();
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    return m;
}

class WorldTransformTest : public ::testing::Test
{
protected:
    void SetUp() override { InitMathTables(); }
    CWorldTransform transform;
};

TEST_F(WorldTransformTest, ProjectionFollowsEveryChangeWithoutAnExplicitRecomputation)
{
    ViewportTransform viewport;
    viewport.halfWidth = 320.0f;
    viewport.halfHeight = 240.0f;
    viewport.centreX = 320.0f;
    viewport.centreY = 240.0f;

    transform.SetViewProjection(Scale(0.5f));
    ScreenPoint p = transform.Project({1.0f, 1.0f, 0.25f}, viewport);
    // Half of the half width, 160, to the right of the centre. Screen y grows downwards, so the
    // same offset in y is subtracted: 240 - 120.
    EXPECT_FLOAT_EQ(p.x, 320.0f + 160.0f);
    EXPECT_FLOAT_EQ(p.y, 240.0f - 120.0f);
    EXPECT_FLOAT_EQ(p.depth, 0.125f);
    EXPECT_FALSE(transform.dirty);

    // Changing the world matrix alone must still reach the next projection.
    transform.SetTranslation(-1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(transform.dirty);
    p = transform.Project({1.0f, 1.0f, 0.25f}, viewport);
    EXPECT_FLOAT_EQ(p.x, 320.0f);

    transform.SetRotation(0, 0, 0);
    EXPECT_EQ(transform.angles[0], 0);
    const Vec4 t = transform.Transform({1.0f, 0.0f, 0.0f});
    // Direction 0 turns the local x axis to -y; the translation stays.
    EXPECT_FLOAT_EQ(t.x, -0.5f);
    // Rotated, (1, 0, 0) becomes (0, -1, 0); the kept translation makes it (-1, -1, 0) and the
    // scale of 0.5 halves it.
    EXPECT_FLOAT_EQ(t.y, -0.5f);
    EXPECT_FLOAT_EQ(t.w, 1.0f);
}

TEST_F(WorldTransformTest, PushAndPopRestoreBothMatricesAndComposeWithTheTop)
{
    transform.SetWorld(Translation(1.0f, 2.0f, 3.0f));
    transform.SetViewProjection(Scale(2.0f));
    transform.Push();
    EXPECT_EQ(transform.GetDepth(), 1);

    // A child placed one cell along its parent's x axis.
    transform.ComposeWithParent(Translation(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(transform.GetWorld().m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(transform.GetWorld().m[3][1], 2.0f);
    transform.SetViewProjection(Scale(3.0f));
    // Reading the product clears the dirty mark, so the mark checked after Pop must come from Pop
    // itself.
    transform.GetWorldViewProjection();
    EXPECT_FALSE(transform.dirty);

    transform.Pop();
    EXPECT_EQ(transform.GetDepth(), 0);
    EXPECT_TRUE(transform.dirty);
    EXPECT_FLOAT_EQ(transform.GetWorld().m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(transform.GetViewProjection().m[0][0], 2.0f);
    // The restored pair gives 3 * 2 = 6; a product left over from the child's scale would give 9.
    EXPECT_FLOAT_EQ(transform.GetWorldViewProjection().m[3][2], 6.0f);
}

TEST_F(WorldTransformTest, PushesBeyondTheStackAreRefusedAndTheirPopsIgnored)
{
    for (int i = 0; i < CWorldTransform::StackSize + 3; ++i)
    {
        // Each push saves its own index as x, so the value a pop restores tells which entry it
        // came from.
        transform.SetTranslation(static_cast<float>(i), 0.0f, 0.0f);
        transform.Push();
    }
    EXPECT_EQ(transform.GetDepth(), CWorldTransform::StackSize);

    // The three refused pushes are matched by the first three pops.
    for (int i = 0; i < 3; ++i)
        transform.Pop();
    EXPECT_EQ(transform.GetDepth(), CWorldTransform::StackSize);
    transform.Pop();
    EXPECT_FLOAT_EQ(transform.GetWorld().m[3][0], static_cast<float>(CWorldTransform::StackSize - 1));
    while (transform.GetDepth() > 0)
        transform.Pop();
    EXPECT_FLOAT_EQ(transform.GetWorld().m[3][0], 0.0f);
    // An unmatched pop leaves the placement alone.
    transform.SetTranslation(7.0f, 0.0f, 0.0f);
    transform.Pop();
    EXPECT_FLOAT_EQ(transform.GetWorld().m[3][0], 7.0f);
}

} // namespace
