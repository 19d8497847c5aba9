// The screen aids after the cursor: the logos' fade and length, the white mouse's start, cancel and run, and the
// console picture's line.
#include "graphics/frame/ScreenExtras.h"

#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameOverlays.h"
#include "tests/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

int32_t g_rects = 0;
GraphDriverTable g_savedDriver;

class ScreenExtras : public graphicstest::RecordingGraphics
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Start(), 1);
        g_rects = 0;
        g_savedDriver = GraphDriver;
        GraphDriver.GraphDrawRect =
            [](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t colour, float z)
        {
            ++g_rects;
            g_savedDriver.GraphDrawRect(x0, x1, y0, y1, u0, u1, v0, v1, colour, z);
        };
    }
    void TearDown() override
    {
        GraphDriver.GraphDrawRect = g_savedDriver.GraphDrawRect;
        ReleaseOverlayResources();
    }
};

TEST_F(ScreenExtras, TheLogosShowFor64FramesFadingInAndOut)
{
    int32_t frames = 0;
    ShowLogos();
    for (int32_t i = 0; i < 100; ++i)
    {
        const int32_t before = g_rects;
        GraphDrawLogos();
        if (g_rects != before)
            ++frames;
    }
    EXPECT_EQ(frames, 64);
    EXPECT_EQ(GetLogoCounter(), 0);
    // Alpha by counter: faint at the start and the end, full in the middle.
    EXPECT_LT(LogoAlpha(255), 8);
    EXPECT_EQ(LogoAlpha(192), 255);
    EXPECT_EQ(LogoAlpha(64), 255);
    EXPECT_LT(LogoAlpha(3), 16);
    EXPECT_GT(LogoAlpha(235), LogoAlpha(251));
}

TEST(WhiteMouse, RunsOnlyAfterFourHoursAndThreeSecondsOfHeldButtons)
{
    WhiteMouseState state;
    // Before tick 288000 nothing happens, however long the buttons are held.
    EXPECT_LT(StepWhiteMouse(state, WhiteMouseFirstTick - 1, 1000, true, 640, 2), 0.0f);
    EXPECT_LT(StepWhiteMouse(state, WhiteMouseFirstTick - 1, 9000, true, 640, 2), 0.0f);
    EXPECT_EQ(state.holdStartMs, 0u);
    // Held from 10 s, released at 12.9 s: cancelled; held again, the count starts anew.
    EXPECT_LT(StepWhiteMouse(state, WhiteMouseFirstTick, 10000, true, 640, 2), 0.0f);
    EXPECT_LT(StepWhiteMouse(state, WhiteMouseFirstTick, 12900, false, 640, 2), 0.0f);
    EXPECT_LT(StepWhiteMouse(state, WhiteMouseFirstTick, 13000, true, 640, 2), 0.0f);
    EXPECT_LT(StepWhiteMouse(state, WhiteMouseFirstTick, 16000, true, 640, 2), 0.0f);
    EXPECT_EQ(state.edge, -1);
    // Past 3 s the run starts on the drawn edge and goes 500 pixels a second until it has crossed the screen.
    EXPECT_FLOAT_EQ(StepWhiteMouse(state, WhiteMouseFirstTick, 16001, true, 640, 2), 0.0f);
    EXPECT_EQ(state.edge, 2);
    EXPECT_FLOAT_EQ(StepWhiteMouse(state, WhiteMouseFirstTick, 17001, false, 640, 1), 500.0f);
    EXPECT_LT(StepWhiteMouse(state, WhiteMouseFirstTick, 17281, false, 640, 1), 0.0f);
    EXPECT_EQ(state.edge, -1);
}

TEST(ConsolePicture, LinesAreReadWithinTheirLimits)
{
    const struct
    {
        std::string line;
        bool read;
        const char* name;
        int32_t rect[4];
    } cases[] = {
        {"Textures\\Pic.tex 1, 2, 300, 400", true, "Textures\\Pic.tex", {1, 2, 300, 400}},
        {"  a.tex -5,6 ,7,  8", true, "a.tex", {-5, 6, 7, 8}},
        {"a.tex 1, 2, 3", false, "", {}},
        {"a.tex 1 2 3 4", false, "", {}},
        {"", false, "", {}},
        {"a.tex 1, 2, 3, 99999999999", false, "", {}},
        {std::string(255, 'n') + " 1, 2, 3, 4", true, nullptr, {1, 2, 3, 4}},
        {std::string(256, 'n') + " 1, 2, 3, 4", false, "", {}},
    };
    for (const auto& c : cases)
    {
        std::string name;
        int32_t rect[4] = {};
        EXPECT_EQ(ReadPictureLine(c.line.c_str(), name, rect), c.read) << c.line;
        if (!c.read)
            continue;
        if (c.name != nullptr)
        {
            EXPECT_EQ(name, c.name);
        }
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(rect[i], c.rect[i]) << c.line;
    }
    // A name the file system does not know removes the picture.
    EXPECT_EQ(PictureCommand("Textures\\NoSuchPicture.tex 0, 0, 10, 10"), 0);
    EXPECT_FALSE(IsPictureShown());
    EXPECT_EQ(PictureCommand(nullptr), 0);
}

} // namespace
