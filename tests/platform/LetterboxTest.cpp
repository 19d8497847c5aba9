// Where a picture is shown in a drawable of another size or shape.
#include "platform/GfxDevice.h"

#include <gtest/gtest.h>

namespace
{

TEST(Letterbox, PictureKeepsItsShapeCentredInTheDrawable)
{
    struct Case
    {
        int32_t pictureWidth;
        int32_t pictureHeight;
        int32_t drawableWidth;
        int32_t drawableHeight;
        platform::GfxViewport expected;
    };
    const Case cases[] = {
        // The same size, and the same shape larger: the whole drawable.
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {640, 480, 1280, 960, {0, 0, 1280, 960}},
        // Wider drawable: bars left and right; taller: above and below.
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}},
        {1080, 1080, 1920, 1080, {420, 0, 1080, 1080}},
        {640, 480, 1000, 1000, {0, 125, 1000, 750}},
        // A drawable smaller than the picture scales it down.
        {1024, 768, 800, 500, {67, 0, 666, 500}},
        // Within a pixel of the drawable's size is the whole of it.
        {1024, 768, 1023, 768, {0, 0, 1023, 768}},
        // A minimised window (no drawable) or no picture: nothing to fit.
        {640, 480, 0, 0, {0, 0, 0, 0}},
        {0, 0, 640, 480, {0, 0, 640, 480}},
    };
    for (const Case& c : cases)
    {
        const platform::GfxViewport area =
            platform::LetterboxViewport(c.pictureWidth, c.pictureHeight, c.drawableWidth, c.drawableHeight);
        EXPECT_EQ(area.x, c.expected.x) << c.drawableWidth << "x" << c.drawableHeight;
        EXPECT_EQ(area.y, c.expected.y) << c.drawableWidth << "x" << c.drawableHeight;
        EXPECT_EQ(area.width, c.expected.width) << c.drawableWidth << "x" << c.drawableHeight;
        EXPECT_EQ(area.height, c.expected.height) << c.drawableWidth << "x" << c.drawableHeight;
    }
}

} // namespace
