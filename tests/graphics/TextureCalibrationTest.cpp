// The texel calibration over the recording device: what it draws, how it judges the screen read back, and when it
// runs.
#include "graphics/setup/TextureCalibration.h"

#include "graphics/setup/GraphSetup.h"
#include "tests/graphics/TextureFixture.h"

namespace
{

using namespace TextureCalibration;

// At namespace scope because the pause hook below is a lambda without captures.
std::vector<uint32_t> g_pauses;

class Calibration : public graphicstest::TextureGraphics
{
protected:
    Calibration()
    {
        // The tests build their screens with a stride of 640, so the size here must stay in step
        // with them.
        Start(640, 480);
        g_pauses.clear();
        SetPause([](uint32_t ms) { g_pauses.push_back(ms); });
    }
    ~Calibration() override
    {
        // The hook and the adjustments live outside the fixture and would otherwise carry over
        // into later tests.
        SetPause(nullptr);
        std::fill(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), 0.0f);
    }

    static void ExpectAdjustments(int32_t first, float xyLeft, float xyRight, float uvLeft, float uvRight)
    {
        // A group is four consecutive floats starting at its left XY entry. The comparison is
        // exact, which works because the expected values are sums of powers of two, such as 1/64 +
        // 1/65536 = 0.0156402587890625.
        const float* adjust = GraphSetupData().adjust;
        EXPECT_EQ(adjust[first], xyLeft);
        EXPECT_EQ(adjust[first + 1], xyRight);
        EXPECT_EQ(adjust[first + 2], uvLeft);
        EXPECT_EQ(adjust[first + 3], uvRight);
    }
};

TEST_F(Calibration, OnlyAPendingCalibrationRuns)
{
    GraphSetupData().calibrationPending = 0;
    Device().ClearLog();
    CalibrateTextureAdjust();
    EXPECT_EQ(Device().CountLines("BeginFrame"), 0);
    EXPECT_TRUE(g_pauses.empty());
}

TEST_F(Calibration, WhenEveryCellBleedsTheFirstCombinationIsTaken)
{
    ASSERT_EQ(GraphSetupData().calibrationPending, 1);
    // With the whole screen white no cell stands out, so both passes settle on combination 0,
    // whose four offsets are all the positive ones.
    Device().SetScreenPixels(std::vector<uint32_t>(640 * 480, 0xFFFFFF));
    Device().ClearLog();
    CalibrateTextureAdjust();
    // One frame and one pause of 1000 ms belong to each of the two passes; the frames are read
    // back but not presented.
    EXPECT_EQ(Device().CountLines("BeginFrame"), 2);
    EXPECT_EQ(Device().CountLines("Present"), 0);
    EXPECT_EQ(g_pauses, (std::vector<uint32_t>{1000, 1000}));
    EXPECT_EQ(GraphSetupData().calibrationPending, 0);
    ExpectAdjustments(AdjustXYLeft, 0.5f, 0.5f, 0.0156402587890625f, 0.0156402587890625f);
    ExpectAdjustments(AdjustBluredXYLeft, 0.5f, 0.5f, 0.0156402587890625f, 0.0156402587890625f);
}

TEST_F(Calibration, TheCellThatShowsThePatternWinsItsPass)
{
    // The pattern appears exactly in the cell of combination 80 of pass 0 (no offsets) and of combination 40 of
    // pass 1 (every offset index 1); every other cell stays black.
    std::vector<uint32_t> screen(640 * 480, 0);
    // Cells are numbered through both passes, 81 to each, so combination 40 of pass 1 sits in cell
    // 121. A combination is four base-3 digits, one per offset: 80 is 2222 and gives zeros, 40 is
    // 1111 and gives the negative offsets.
    for (const int32_t k : {80, 81 + 40})
    {
        int32_t x = 0;
        int32_t y = 0;
        CellCorner(k, x, y);
        for (int32_t row = 0; row < PatternSide; ++row)
        {
            for (int32_t column = 0; column < PatternSide; ++column)
                screen[static_cast<size_t>((y + row) * 640 + x + column)] = PatternPixel(row, column) & 0xFFFFFF;
        }
    }
    // The winner is counted within its pass, hence 40 and not 121.
    EXPECT_EQ(FindWinner(screen, 640, 480, 0), 80);
    EXPECT_EQ(FindWinner(screen, 640, 480, 1), 40);
    Device().SetScreenPixels(screen);
    CalibrateTextureAdjust();
    ExpectAdjustments(AdjustXYLeft, 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectAdjustments(AdjustBluredXYLeft, -0.5f, -0.5f, -0.0156097412109375f, -0.0156097412109375f);

    // A pixel lit just outside the winning cell rejects it.
    int32_t x = 0;
    int32_t y = 0;
    CellCorner(80, x, y);
    // Near-black is tolerated outside the pattern: channels of 15 leave the cell its win, while a
    // single channel of 16 costs it.
    screen[static_cast<size_t>((y + 32) * 640 + x + 5)] = 0x0F0F0F;
    EXPECT_EQ(FindWinner(screen, 640, 480, 0), 80);
    screen[static_cast<size_t>((y + 32) * 640 + x + 5)] = 0x100000;
    EXPECT_NE(FindWinner(screen, 640, 480, 0), 80);
}

TEST_F(Calibration, ALostDeviceLeavesItPendingAndTheNextFrameRepeatsItWhole)
{
    // With 0 the device is lost before the first pass, with 1 between the passes. In the second
    // case the repeat must still draw two frames, which shows that the finished pass is not
    // remembered.
    for (const int32_t framesBeforeLoss : {0, 1})
    {
        // The previous round ended with a completed calibration, which cleared the flag.
        GraphSetupData().calibrationPending = 1;
        g_pauses.clear();
        for (int32_t i = 0; i < framesBeforeLoss; ++i)
            Device().QueueStatus(platform::GfxStatus::Ok);
        Device().QueueStatus(platform::GfxStatus::Lost);
        Device().ClearLog();
        CalibrateTextureAdjust();
        EXPECT_EQ(GraphSetupData().calibrationPending, 1);
        EXPECT_EQ(Device().CountLines("BeginFrame"), framesBeforeLoss);
        EXPECT_EQ(g_pauses.size(), static_cast<size_t>(framesBeforeLoss));
        Device().ClearLog();
        CalibrateTextureAdjust();
        EXPECT_EQ(GraphSetupData().calibrationPending, 0);
        EXPECT_EQ(Device().CountLines("BeginFrame"), 2);
    }
}

} // namespace
