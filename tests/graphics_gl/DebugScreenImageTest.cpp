// The debug text screen and the texel calibration on the OpenGL device.
#include "core/CSWDFileSystem.h"
#include "graphics/CDebugScreen.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/TextureCalibration.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"

#include <algorithm>
#include <array>

namespace
{

constexpr float CalibratedUv = 0.0156402587890625f;

class DebugText : public gltest::GlTextures
{
protected:
    void SetUp() override
    {
        GlTextures::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::fill(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), 0.0f);
    }
    void TearDown() override
    {
        CDebugScreen::Done();
        CDebugScreen::Shown() = 0;
        TextureCalibration::SetPause(nullptr);
        std::fill(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), 0.0f);
        GlTextures::TearDown();
    }
};

TEST_F(DebugText, TextOfBothGlyphHalvesOverAGreyFrame)
{
    CDebugScreen::Init();
    CDebugScreen::Print("Debug screen: 0123456789 +-*/ [x] {y} <z>\n\tTabbed text, ~!@#$%%^&*()\n");
    // East European letters (codes 128-255).
    CDebugScreen::Print("\xA3\xF3\x64\xBF \xE8\x65\x73k\xFD \x9Er\xE1\x62 \xC1\xC8\xD8\xDD\xDE\n");
    CDebugScreen::PrintAt(70, 29, "bottom right");
    CDebugScreen::Shown() = 1;
    // The texel offsets the calibration finds on this device (see below).
    GraphSetupData().adjust[AdjustUVLeft] = CalibratedUv;
    GraphSetupData().adjust[AdjustUVRight] = CalibratedUv;

    ASSERT_EQ(GraphDriver.GraphBeginFrame(128.0f, 128.0f, 128.0f, 255.0f, 1), 1);
    CDebugScreen::Draw();
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    GraphDriver.GraphResetParticles();
    const std::vector<uint32_t> pixels = ReadBack();

    EXPECT_TRUE(testsupport::MatchesGolden("debugscreen", 640, 480, pixels));
    // Every pixel is the grey frame or white text; both rows of text have some of each.
    std::array<int32_t, 3> whiteInRow{};
    int32_t others = 0;
    for (int32_t y = 0; y < 48; ++y)
    {
        for (int32_t x = 0; x < 640; ++x)
        {
            const uint32_t pixel = pixels[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF;
            others += pixel == 0x808080 || pixel == 0xFFFFFF ? 0 : 1;
            whiteInRow[static_cast<size_t>(y / 16)] += pixel == 0xFFFFFF ? 1 : 0;
        }
    }
    EXPECT_EQ(others, 0);
    EXPECT_GT(whiteInRow[0], 100);
    EXPECT_GT(whiteInRow[2], 50);
}

std::vector<uint32_t> g_pauses;

TEST_F(DebugText, TheCalibrationFindsTheSameOffsetsEachTime)
{
    TextureCalibration::SetPause([](uint32_t ms) { g_pauses.push_back(ms); });
    std::array<float, AdjustCount> first{};
    for (int32_t run = 0; run < 2; ++run)
    {
        g_pauses.clear();
        GraphSetupData().calibrationPending = 1;
        CalibrateTextureAdjust();
        ASSERT_EQ(GraphSetupData().calibrationPending, 0);
        EXPECT_EQ(g_pauses, (std::vector<uint32_t>{1000, 1000}));
        std::array<float, AdjustCount> found{};
        std::copy(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), found.begin());
        if (run == 0)
            first = found;
        else
            EXPECT_EQ(found, first);
    }
    // What this device gives: positions need no offset, texture coordinates half a texel of the 32 x 32 pattern
    // (pixel centres sit on whole screen coordinates), for point sampling and filtering alike.
    const std::array<float, AdjustCount> expected = {0.0f, 0.0f, CalibratedUv, CalibratedUv,
                                                     0.0f, 0.0f, CalibratedUv, CalibratedUv};
    EXPECT_EQ(first, expected);
}

} // namespace
