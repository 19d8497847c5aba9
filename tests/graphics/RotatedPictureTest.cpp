// The corners of a picture turned about its centre, and the triangles it is drawn with.
#include "graphics/frame/RotatedPicture.h"

#include "core/MathTables.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"

#include <gtest/gtest.h>

#include <vector>

namespace rotated_picture_test
{

std::vector<GraphTriangleVertex> g_drawn;

void Record(const GraphTriangleVertex* corners, int32_t)
{
    g_drawn.insert(g_drawn.end(), corners, corners + 3);
}

// Angles of 256 steps turn clockwise on the screen (y down) about the centre (50, 30) of 40..60 x 10..50.
TEST(RotatedPictureCorners, TurnClockwiseAboutTheCentre)
{
    InitMathTables();
    struct Case
    {
        int32_t angle;
        float topLeftX;
        float topLeftY;
    };
    const Case cases[] = {{0, 40.0f, 10.0f},   {64, 70.0f, 20.0f},       {128, 60.0f, 50.0f},
                          {192, 30.0f, 40.0f}, {256 + 64, 70.0f, 20.0f}, {-64, 30.0f, 40.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        RotatedCorner corners[4];
        RotatedPictureCorners(40.0f, 10.0f, 60.0f, 50.0f, c.angle, corners);
        EXPECT_NEAR(corners[0].x, c.topLeftX, 1e-4f);
        EXPECT_NEAR(corners[0].y, c.topLeftY, 1e-4f);
        // The opposite corner mirrors it through the centre; the texture stays on its corners.
        EXPECT_NEAR(corners[2].x, 100.0f - c.topLeftX, 1e-4f);
        EXPECT_NEAR(corners[2].y, 60.0f - c.topLeftY, 1e-4f);
        EXPECT_EQ(corners[0].u, 0.0f);
        EXPECT_EQ(corners[2].v, 1.0f);
    }
}

// Two triangles that share the diagonal from the top right to the bottom left corner; nothing without a texture.
TEST(RotatedPictureCorners, DrawsTwoTrianglesOfTheTexture)
{
    InitMathTables();
    const GraphDriverTable saved = GraphDriver;
    GraphDriver.GraphDrawTriangleFog = &Record;
    g_drawn.clear();
    DrawRotatedPicture(0.0f, 0.0f, 10.0f, 10.0f, 0, nullptr);
    EXPECT_TRUE(g_drawn.empty());
    CTexture* texture = TextureCreate(4, 4, 1, 0, nullptr, -1);
    DrawRotatedPicture(0.0f, 0.0f, 10.0f, 10.0f, 0, texture);
    GraphDriver = saved;
    GraphTextureResetState();
    TextureRelease(texture);
    ASSERT_EQ(g_drawn.size(), 6u);
    const float xs[6] = {0, 10, 0, 10, 10, 0};
    const float ys[6] = {0, 0, 10, 0, 10, 10};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(g_drawn[i].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(g_drawn[i].y, ys[i]) << i;
        EXPECT_FLOAT_EQ(g_drawn[i].u, xs[i] / 10.0f) << i;
        EXPECT_FLOAT_EQ(g_drawn[i].v, ys[i] / 10.0f) << i;
    }
}

// A screen whose vertical scale is positive runs y upwards: the picture turns the other way, so that it looks the same.
TEST(RotatedPictureCorners, AnUpwardScreenMirrorsTheTurn)
{
    InitMathTables();
    const GraphDriverTable saved = GraphDriver;
    const float scale = GraphDevice().screenScaleY;
    GraphDriver.GraphDrawTriangleFog = &Record;
    CTexture* texture = TextureCreate(4, 4, 1, 0, nullptr, -1);
    struct Case
    {
        float scaleY;
        int32_t seenAngle;
    };
    for (const Case c : {Case{-240.0f, 64}, Case{240.0f, -64}})
    {
        g_drawn.clear();
        GraphDevice().screenScaleY = c.scaleY;
        DrawRotatedPicture(40.0f, 10.0f, 60.0f, 50.0f, 64, texture);
        RotatedCorner corners[4];
        RotatedPictureCorners(40.0f, 10.0f, 60.0f, 50.0f, c.seenAngle, corners);
        ASSERT_EQ(g_drawn.size(), 6u);
        EXPECT_NEAR(g_drawn[0].x, corners[0].x, 1e-4f) << c.scaleY;
        EXPECT_NEAR(g_drawn[0].y, corners[0].y, 1e-4f) << c.scaleY;
    }
    GraphDevice().screenScaleY = scale;
    GraphDriver = saved;
    GraphTextureResetState();
    TextureRelease(texture);
}

} // namespace rotated_picture_test
