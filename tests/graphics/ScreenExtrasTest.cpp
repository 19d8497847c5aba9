// The screen aids after the cursor: the logos' fade and length, the white mouse's start, cancel and run, and the
// console picture's line; the texture view, the frame grid and the cursor sheet chosen by name.
#include "graphics/frame/ScreenExtras.h"

#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameOverlays.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/FakeTextures.h"
#include "tests/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

int32_t g_rects = 0;
float g_lastRect[4] = {};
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
            g_lastRect[0] = x0, g_lastRect[1] = y0, g_lastRect[2] = x1, g_lastRect[3] = y1;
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

TEST_F(ScreenExtras, TheTextureViewTheFrameGridAndTheCursorSheetByName)
{
    // The banner's 16 images: the grid's last square is the fourth of the fourth row, 100 + 3 x 64 from the corner.
    CTexture* banner = TextureCreate(32, 32, 16, 0, nullptr, -1);
    ASSERT_NE(banner, nullptr);
    banner->SetDimensions(16, 1, 1, 1);
    GetFrameResources().banner.Adopt(banner);
    GraphDrawTexelTest();
    EXPECT_EQ(g_rects, 0);
    FrameGridSwitch() = 1;
    GraphDrawTexelTest();
    EXPECT_EQ(g_rects, 16);
    EXPECT_FLOAT_EQ(g_lastRect[0], 292.0f);
    EXPECT_FLOAT_EQ(g_lastRect[1], 292.0f);
    EXPECT_FLOAT_EQ(g_lastRect[2], 324.0f);
    FrameGridSwitch() = 0;
    GetFrameResources().banner.Clear();

    testsupport::FakeTextures textures;
    textures.AddPicture("Textures\\View.tex", 8, 8, std::vector<uint32_t>(64, 0xFF00FF00));
    textures.AddFile("Interface\\Cursors2.tex");
    const struct
    {
        const char* name;
        int32_t rects;
    } views[] = {{"Textures\\View.tex", 1}, {"Textures\\Missing.tex", 0}, {"", 0}};
    for (const auto& v : views)
    {
        g_rects = 0;
        GraphSetTextureView(v.name);
        GraphDrawTexelTest();
        EXPECT_EQ(g_rects, v.rects) << v.name;
    }
    EXPECT_FLOAT_EQ(g_lastRect[2], 256.0f);
    EXPECT_FLOAT_EQ(g_lastRect[3], 256.0f);

    // A sheet that does not load leaves the one shown.
    EXPECT_EQ(GraphSetCursorTexture("Interface\\Cursors2.tex"), 1);
    ASSERT_NE(GetFrameResources().cursor.Get(), nullptr);
    EXPECT_STREQ(GetFrameResources().cursor.Get()->m_name.c_str(), "Interface\\Cursors2.tex");
    EXPECT_EQ(GraphSetCursorTexture("Interface\\Missing.tex"), 0);
    EXPECT_EQ(GraphSetCursorTexture(""), 0);
    ASSERT_NE(GetFrameResources().cursor.Get(), nullptr);
    EXPECT_STREQ(GetFrameResources().cursor.Get()->m_name.c_str(), "Interface\\Cursors2.tex");
    GetFrameResources().cursor.Clear();
    // The drawing layer lets go of the fake's textures while they still exist.
    CGraphQuads::Instance().Clear();
    GraphTextureResetState();
}

TEST_F(ScreenExtras, TheTexelTestPlacesItsCheckerboardsByTheChosenAdjustments)
{
    TexelTestSquare squares[3];
    EXPECT_EQ(TexelTestSquares(0, squares), 0);
    float* adjust = GraphSetupData().adjust;
    const std::vector<float> saved(adjust, adjust + AdjustCount);
    // Only the adjustments set here: a device set up before may have left its own.
    std::fill(adjust, adjust + AdjustCount, 0.0f);
    adjust[AdjustXYLeft] = -0.5f;
    adjust[AdjustXYRight] = -0.5f;
    adjust[AdjustUVRight] = 0.25f;
    adjust[AdjustBluredUVLeft] = 0.125f;
    const struct
    {
        int32_t value;
        float shift, u0, u1;
    } cases[] = {{1, -0.5f, 0.0f, 1.25f}, {2, 0.0f, 0.125f, 1.0f}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(TexelTestSquares(c.value, squares), 3);
        // 32, 64 and 128 pixels side by side from 8, 8 with 8 between them.
        const float lefts[3] = {8.0f, 48.0f, 120.0f};
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(squares[i].left, lefts[i] + c.shift) << c.value << " " << i;
            EXPECT_FLOAT_EQ(squares[i].right - squares[i].left, static_cast<float>(32 << i)) << c.value;
            EXPECT_FLOAT_EQ(squares[i].top, 8.0f + c.shift) << c.value;
            EXPECT_FLOAT_EQ(squares[i].u0, c.u0) << c.value;
            EXPECT_FLOAT_EQ(squares[i].u1, c.u1) << c.value;
        }
    }
    TexelTestSwitch() = 2;
    GraphDrawTexelTest();
    EXPECT_EQ(g_rects, 3);
    TexelTestSwitch() = 0;
    std::copy(saved.begin(), saved.end(), adjust);
}

} // namespace
