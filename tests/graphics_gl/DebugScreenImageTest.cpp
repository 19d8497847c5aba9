// The debug text screen, the performance report on it, the texel calibration and the intro video's strips on the
// OpenGL device.
#include "core/CCycleCounter.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/CTimerTable.h"
#include "graphics/CDebugScreen.h"
#include "graphics/CVideoPictures.h"
#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/PerformanceReport.h"
#include "graphics/frame/VideoTextures.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/TextureCalibration.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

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

TEST_F(DebugText, PerformanceReportOfFixedCounters)
{
    // A profiler of its own: a parent that ran 40 ms and three children, one of them never parented.
    auto table = std::make_unique<CTimerTable>();
    uint64_t frame = 40000;
    uint64_t terrain = 10000;
    uint64_t objects = 3000;
    uint64_t loose = 7000;
    table->Register("Frame", &frame);
    table->RegisterWithParent("Terrain", &terrain, &frame);
    table->RegisterWithParent("Objects", &objects, &frame);
    table->RegisterWithParent("Loose", &loose, nullptr);
    const uint32_t savedClock = CpuClockKHz;
    CpuClockKHz = 1000;
    ResetPerformanceReport();
    PerformanceReportSources sources;
    sources.table = table.get();
    SetPerformanceReportSources(sources);
    PerformanceReportSettings& settings = GetPerformanceReportSettings();
    settings.timers = 1;
    settings.milliseconds = 1;
    ASSERT_EQ(ReportAddTimer("Terrain,Terrain,2,2"), 1);
    ASSERT_EQ(ReportAddTimer("objects,Objects 50%,2,3"), 1);
    ASSERT_EQ(ReportAddTimer("Loose,Loose,2,4"), 1);
    CDebugScreen::Init();
    ShowPerformanceReport();
    CDebugScreen::Shown() = 1;
    GraphSetupData().adjust[AdjustUVLeft] = CalibratedUv;
    GraphSetupData().adjust[AdjustUVRight] = CalibratedUv;

    ASSERT_EQ(GraphDriver.GraphBeginFrame(0.0f, 0.0f, 0.0f, 1.0f, 1), 1);
    CDebugScreen::Draw();
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    GraphDriver.GraphResetParticles();
    const std::vector<uint32_t> pixels = ReadBack();
    ResetPerformanceReport();
    CpuClockKHz = savedClock;

    EXPECT_EQ(CDebugScreen::GetText(2, 3, 31), "Objects 50%=7.500%/7.500%(3ms) ");
    EXPECT_TRUE(testsupport::MatchesGolden("report", 640, 480, pixels));
}

// The intro video's fake decoder: a picture of 640 x 256 whose red grows with x and green with y, and a white
// column at each strip's seam (x 252 and 504).
class GradientPictures : public CVideoPictures
{
public:
    int32_t DecodePicture() override { return m_decoded++ < 4 ? 1 : 0; }
    int32_t NextStartCode() override { return 1; }
    int32_t FrameRate() const override { return 25 << 16; }
    int32_t Width() const override { return 640; }
    int32_t Height() const override { return 256; }
    void Convert(int32_t format, void* dst, int32_t x, int32_t y, int32_t width, int32_t rows,
                 int32_t pitch) const override
    {
        if (format != 5)
            return;
        for (int32_t r = 0; r < rows; ++r)
        {
            for (int32_t c = 0; c < width; ++c)
                static_cast<uint32_t*>(dst)[r * pitch + c] = Colour(x + c, y + r);
        }
    }
    static uint32_t Colour(int32_t x, int32_t y)
    {
        if (x == 253 || x == 505)
            return 0xFFFFFF;
        return static_cast<uint32_t>(x * 255 / 639 | y << 8 | 0x40 << 16);
    }

private:
    int32_t m_decoded = 0;
};

uint64_t g_videoClock = 0;

class VideoClock : public CCycleCounter
{
public:
    uint64_t ReadCycles() override { return g_videoClock; }
    bool QueryReferenceFrequency(int64_t& frequency) override
    {
        frequency = 1000000;
        return true;
    }
    int64_t ReadReference() override { return static_cast<int64_t>(g_videoClock); }
    uint32_t KnownRateKHz() override { return 1000; }
};

TEST_F(DebugText, VideoStripsMeetAtTheirSeams)
{
    VideoClock clock;
    const uint32_t savedClock = CpuClockKHz;
    CpuClockKHz = 0;
    SetCycleCounter(&clock);
    SetVideoSleep([](uint64_t nanoseconds) { g_videoClock += nanoseconds / 1000 + 1; });
    GraphicsHooks hooks;
    hooks.openVideoDecoder = [](CStream* stream) -> CVideoPictures*
    {
        delete stream;
        return new GradientPictures();
    };
    SetGraphicsHooks(hooks);
    // The calibrated texel offsets put each texel's centre on a pixel's.
    GraphSetupData().adjust[AdjustUVLeft] = CalibratedUv;
    GraphSetupData().adjust[AdjustUVRight] = CalibratedUv;
    {
        CSWDFile file("video\\intro0.twv", CStream::ModeWrite);
        const uint8_t bytes[4] = {1, 2, 3, 4};
        file.write(bytes, 4);
        ASSERT_EQ(file.Close(), 1);
    }

    ASSERT_EQ(VideoOpen("video\\intro0.twv", nullptr), 1);
    // Frames are shown on the default window; the picture is read back after the first.
    ASSERT_EQ(VideoShowFrame(), 1);
    const std::vector<uint32_t> pixels = ReadBack();
    VideoClose();
    ReleaseVideoTexture();
    SetGraphicsHooks({});
    SetVideoSleep(nullptr);
    SetCycleCounter(nullptr);
    CpuClockKHz = savedClock;

    EXPECT_TRUE(testsupport::MatchesGolden("video", 640, 480, pixels));
    auto pixel = [&pixels](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF; };
    // Black above and below the picture band (y 80 to 400).
    EXPECT_EQ(pixel(320, 40), 0u);
    EXPECT_EQ(pixel(320, 440), 0u);
    // Both seams show the picture's own columns: red follows x across them, with no gap or repeat.
    for (int32_t seam : {252, 504})
    {
        for (int32_t x : {seam - 3, seam + 3})
        {
            const int32_t red = static_cast<int32_t>(pixel(x, 240) & 0xFF);
            EXPECT_NEAR(red, x * 255 / 639, 3) << x;
        }
        // The white column at the seam is drawn once, where it belongs.
        EXPECT_GT(pixel(seam + 1, 240) & 0xFF, 0xE0u) << seam;
    }
}

} // namespace
