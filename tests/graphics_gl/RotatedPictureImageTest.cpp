// A picture turned about its centre (the compass) on the OpenGL device: a texture of four coloured quarters drawn
// upright, a quarter turn and an eighth of a turn clockwise, compared with its golden picture.
#include "core/MathTables.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/RotatedPicture.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"

#include <memory>
#include <vector>

namespace
{

constexpr uint32_t Red = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Blue = 0xFFFF0000;
constexpr uint32_t White = 0xFFFFFFFF;

class RotatedPicture : public gltest::GlGraphics
{
protected:
    void SetUp() override
    {
        GlGraphics::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitMathTables();
        manager = std::make_unique<CTextureManager>();
        // Quarters: red top left, green top right, blue bottom left, white bottom right (red in the low byte).
        texture = TextureCreate(32, 32, 1, 0, nullptr, -1);
        uint32_t* pixels = texture->GetFrame(0)->Lock();
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                pixels[y * 32 + x] = y < 16 ? (x < 16 ? Red : Green) : (x < 16 ? Blue : White);
        texture->GetFrame(0)->Unlock();
    }
    void TearDown() override
    {
        GraphTextureResetState();
        if (texture != nullptr)
            TextureRelease(texture);
        manager.reset();
        GlGraphics::TearDown();
    }

    std::unique_ptr<CTextureManager> manager;
    CTexture* texture = nullptr;
};

TEST_F(RotatedPicture, TurnsAboutItsCentreClockwise)
{
    ASSERT_EQ(GraphDriver.GraphBeginFrame(40.0f, 40.0f, 40.0f, 255.0f, 1), 1);
    DrawRotatedPicture(40, 40, 140, 140, 0, texture);
    DrawRotatedPicture(200, 40, 300, 140, 64, texture);
    DrawRotatedPicture(360, 40, 460, 140, 32, texture);
    // Angles wrap: 256 + 64 is the quarter turn again.
    DrawRotatedPicture(200, 200, 300, 300, 320, texture);
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    const std::vector<uint32_t> pixels = ReadBack();
    const auto at = [&](int32_t x, int32_t y)
    {
        return pixels[static_cast<size_t>(y * 640 + x)] & 0xFFFFFFu;
    };

    // Upright, then a quarter turn: the top left quarter goes to the top right.
    EXPECT_EQ(at(65, 65), Red & 0xFFFFFFu);
    EXPECT_EQ(at(115, 65), Green & 0xFFFFFFu);
    EXPECT_EQ(at(65, 115), Blue & 0xFFFFFFu);
    EXPECT_EQ(at(115, 115), White & 0xFFFFFFu);
    for (int32_t top : {40, 200})
    {
        SCOPED_TRACE(top);
        EXPECT_EQ(at(275, top + 25), Red & 0xFFFFFFu);
        EXPECT_EQ(at(275, top + 75), Green & 0xFFFFFFu);
        EXPECT_EQ(at(225, top + 75), White & 0xFFFFFFu);
        EXPECT_EQ(at(225, top + 25), Blue & 0xFFFFFFu);
    }
    // An eighth of a turn: the corners of the square are left bare, the red quarter points straight up.
    EXPECT_EQ(at(362, 42), 0x282828u);
    EXPECT_EQ(at(410, 30), Red & 0xFFFFFFu);
    EXPECT_TRUE(testsupport::MatchesGolden("rotated-picture", 640, 480, pixels));
}

} // namespace
