// The debug text screen and the frame-rate overlay that prints into it.
#include "core/CCycleCounter.h"
#include "graphics/CDebugScreen.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/FrameRate.h"
#include "platform/GlyphRasterizer.h"
#include "script/runtime/ScriptErrorReports.h"
#include "script/runtime/ScriptReports.h"
#include "tests/graphics/TextureFixture.h"

namespace
{

// Gives each test a 640 x 480 device and a newly initialised debug screen. The screen's state is
// static, so whatever a test changes in it outlives the fixture object unless it is put back.
class DebugScreen : public graphicstest::TextureGraphics
{
protected:
    DebugScreen()
    {
        Start(640, 480);
        std::fill(std::begin(GraphSetupData().adjust), std::end(GraphSetupData().adjust), 0.0f);
        // The path must be set before Init, which builds the glyph textures from the font it
        // names.
        CDebugScreen::SetFontPath(platform::GlyphRasterizer::DefaultFontPath);
        CDebugScreen::Init();
    }
    ~DebugScreen() override
    {
        CDebugScreen::Done();
        // One test points the path at a file that does not exist; the default is restored for
        // whatever runs next.
        CDebugScreen::SetFontPath(platform::GlyphRasterizer::DefaultFontPath);
    }

    // Pixels of one glyph cell of a glyph texture that a glyph covers.
    static int32_t CoveredPixels(int32_t half, int32_t code)
    {
        // A glyph texture is 128 pixels wide and holds 16 x 8 cells of 8 x 16 pixels, so one half
        // covers 128 codes. Code 65 ('A') gives column 1, row 4: left 8, top 64.
        const CTextureFrame* frame = CDebugScreen::GetGlyphTexture(half)->GetFrame(0);
        const int32_t left = (code % 16) * 8;
        const int32_t top = ((code / 16) % 8) * 16;
        int32_t covered = 0;
        for (int32_t y = 0; y < 16; ++y)
        {
            // Only pixels of full value count; a partly covered edge pixel adds nothing.
            for (int32_t x = 0; x < 8; ++x)
                covered += frame->GetPixels()[(top + y) * 128 + left + x] == 0xFFFFFFFF ? 1 : 0;
        }
        return covered;
    }
};

struct DrawnRect
{
    CTexture* texture;
    float x0, y0, u0, v0;
};
std::vector<DrawnRect> g_rects;

// The draw call does not carry its texture, so the one bound at that moment is read from the
// texture state. Nothing is passed on to the real driver.
void RecordRect(float x0, float /*x1*/, float y0, float /*y1*/, float u0, float /*u1*/, float v0, float /*v1*/,
                uint32_t /*color*/, float /*z*/)
{
    g_rects.push_back({GraphTextureState().texture, x0, y0, u0, v0});
}

TEST_F(DebugScreen, PrintingMovesTheCursorAndScrollsAtTheLastRowTheScreenShows)
{
    // Print returns the cursor as a cell index, row * 256 + column; the line feed leaves it at the
    // start of row 1, which is 256.
    EXPECT_EQ(CDebugScreen::Print("a\tb\n"), 256);
    EXPECT_EQ(CDebugScreen::GetCell(0, 0), 'a');
    EXPECT_EQ(CDebugScreen::GetCell(8, 0), 'b');
    EXPECT_EQ(CDebugScreen::GetText(0, 0, 10), "a       b ");
    EXPECT_EQ(CDebugScreen::Print(""), 256);

    // 480 pixels show 30 rows: the line feed that would leave row 29 moves every row up by one.
    CDebugScreen::Clear();
    // Clear empties the cells but leaves the cursor at 256, so L02 lands in row 1 and L29 in row
    // 28.
    for (int32_t line = 2; line <= 29; ++line)
        CDebugScreen::Print("L%02d\n", line);
    EXPECT_EQ(CDebugScreen::GetText(0, 0, 3), "   ");
    EXPECT_EQ(CDebugScreen::GetText(0, 1, 3), "L02");
    EXPECT_EQ(CDebugScreen::GetCursor(), 29 * 256);
    EXPECT_EQ(CDebugScreen::Print("L30\n"), 29 * 256);
    EXPECT_EQ(CDebugScreen::GetText(0, 0, 3), "L02");
    EXPECT_EQ(CDebugScreen::GetText(0, 28, 3), "L30");
    EXPECT_EQ(CDebugScreen::GetText(0, 29, 3), "   ");

    // A text longer than a row goes on in the next one.
    CDebugScreen::Clear();
    // The cursor still stands at the start of row 29. The first 256 characters fill that row, the
    // wrap scrolls it up to row 28, and the other 44 take columns 0 to 43 of row 29.
    CDebugScreen::Print(std::string(300, 'x').c_str());
    EXPECT_EQ(CDebugScreen::GetCell(255, 28), 'x');
    EXPECT_EQ(CDebugScreen::GetCell(43, 29), 'x');
    EXPECT_EQ(CDebugScreen::GetCell(44, 29), 0);
}

TEST_F(DebugScreen, PrintAtCopiesWithoutMovingTheCursorAndNeverReachesTheLastCell)
{
    const int32_t cursor = CDebugScreen::Print("xy");
    // Row 191 is the last one. From column 250 there is room for five characters, because cell
    // (255, 191) is never written.
    EXPECT_EQ(CDebugScreen::PrintAt(250, 191, "%s", "abcdefghijklmnopqrst"), 5);
    EXPECT_EQ(CDebugScreen::GetText(250, 191, 6), "abcde ");
    // Control characters are stored as plain cells here: 'a' and the line feed take columns 254
    // and 255 of row 3, then 'b', the tab and 'c' follow in row 4.
    EXPECT_EQ(CDebugScreen::PrintAt(254, 3, "a\nb\tc"), 5);
    EXPECT_EQ(CDebugScreen::GetCell(255, 3), '\n');
    EXPECT_EQ(CDebugScreen::GetCell(2, 4), 'c');
    // A start outside the 256 x 192 cells copies nothing and returns 0.
    EXPECT_EQ(CDebugScreen::PrintAt(-1, 0, "z"), 0);
    EXPECT_EQ(CDebugScreen::PrintAt(0, 192, "z"), 0);
    // Formatting stops at 4095 characters.
    CDebugScreen::Clear();
    EXPECT_EQ(CDebugScreen::PrintAt(0, 0, "%s", std::string(5000, 'w').c_str()), 4095);
    EXPECT_EQ(CDebugScreen::GetCursor(), cursor);
}

TEST_F(DebugScreen, ScriptReportsArriveAsTheyStandWithTheirPercentSigns)
{
    SetScriptReportSink(&DebugTextPrint);
    ReportScriptErrorS("SetName", nullptr, "50%s%d");
    SetScriptReportSink(nullptr);
    // The report begins on a new row, so it is found in row 1; its 48 characters put the cursor at
    // 256 + 48.
    EXPECT_EQ(CDebugScreen::GetText(0, 1, 48), "Error in script -> (00000000)->SetName('50%s%d')");
    DebugTextPrint(nullptr);
    EXPECT_EQ(CDebugScreen::GetCursor(), 256 + 48);
}

TEST_F(DebugScreen, GlyphsComeFromTwoTexturesAndEmptyCellsAreNotDrawn)
{
    // 'A' in the first texture, the East European A with acute (code 0xC1) in the second; space and code 0 empty.
    EXPECT_GT(CoveredPixels(0, 'A'), 10);
    EXPECT_EQ(CoveredPixels(0, ' '), 0);
    EXPECT_EQ(CoveredPixels(0, 0), 0);
    // The second texture starts at code 128, hence the subtraction. The accent adds pixels to the
    // same letter, so the count must be higher.
    EXPECT_GT(CoveredPixels(1, 0xC1 - 128), CoveredPixels(0, 'A'));

    CDebugScreen::Print("A\xC1");
    CDebugScreen::PrintAt(0, 2, "\xC1");
    // The whole driver table is copied so that the recording function can be taken out again
    // before the checks.
    const GraphDriverTable saved = GraphDriver;
    GraphDriver.GraphDrawRect = &RecordRect;
    g_rects.clear();
    CDebugScreen::Draw();
    EXPECT_TRUE(g_rects.empty()); // hidden
    CDebugScreen::Shown() = 1;
    CDebugScreen::Draw();
    GraphDriver = saved;
    ASSERT_EQ(g_rects.size(), 3u);
    EXPECT_EQ(g_rects[0].texture, CDebugScreen::GetGlyphTexture(0));
    // Code 65 is column 1 of 16 and row 4 of 8. 0xC1 - 128 is 65 as well, so both letters have the
    // same coordinates and only the texture tells them apart.
    EXPECT_FLOAT_EQ(g_rects[0].u0, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(g_rects[0].v0, 4.0f / 8.0f);
    EXPECT_EQ(g_rects[1].texture, CDebugScreen::GetGlyphTexture(1));
    EXPECT_FLOAT_EQ(g_rects[1].x0, 8.0f);
    EXPECT_FLOAT_EQ(g_rects[1].u0, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(g_rects[1].v0, 4.0f / 8.0f);
    EXPECT_FLOAT_EQ(g_rects[2].y0, 32.0f);
}

TEST_F(DebugScreen, AMissingFontLeavesEmptyGlyphsAndATraceLine)
{
    CDebugScreen::SetFontPath((folder.Path() / "none.ttf").string().c_str());
    // This second Init replaces the glyphs the fixture built; it still reports success, and
    // printing works without a font.
    EXPECT_EQ(CDebugScreen::Init(), 1);
    EXPECT_EQ(CoveredPixels(0, 'A'), 0);
    EXPECT_NE(Trace().find("Debug screen without glyphs"), std::string::npos);
    CDebugScreen::Print("still %d", 1);
    EXPECT_EQ(CDebugScreen::GetText(0, 0, 7), "still 1");
}

// A clock the test moves by hand. At 1000 kHz a million cycles make one second.
class OverlayCycles : public CCycleCounter
{
public:
    uint64_t ReadCycles() override { return now; }
    bool QueryReferenceFrequency(int64_t& /*frequency*/) override { return false; }
    int64_t ReadReference() override { return 0; }
    uint32_t KnownRateKHz() override { return 1000; }

    uint64_t now = 7000000;
};

TEST_F(DebugScreen, TheOverlayMeasuresTheFrameRateOverItsHistory)
{
    OverlayCycles cycles;
    SetCycleCounter(&cycles);
    const uint32_t clock = CpuClockKHz;
    CpuClockKHz = 1000;
    ClearFrameHistory();
    PublishedFrameRate() = 33.0f;
    FrameDrawCounters().drawCalls = 7;

    // The first frame after a set-up prints nothing and keeps the rate, but resets the counters.
    DrawFrameStats();
    EXPECT_FLOAT_EQ(PublishedFrameRate(), 33.0f);
    EXPECT_EQ(CDebugScreen::GetText(3, 5, 4), "    ");
    EXPECT_EQ(FrameDrawCounters().drawCalls, 0);

    // Frames of 50 ms: 20 per second from the second frame on, before and after the history is full.
    for (int32_t frame = 2; frame <= 45; ++frame)
    {
        // 50000 cycles at 1000 kHz are 50 ms, so the rate is 1 / 0.05 = 20.
        cycles.now += 50000;
        // DrawFrameStats zeroes the counters each time, so the count is set anew for every frame.
        FrameDrawCounters().drawCalls = 2500;
        DrawFrameStats();
        ASSERT_FLOAT_EQ(PublishedFrameRate(), 20.0f) << frame;
        ASSERT_EQ(FrameDrawCounters().drawCalls, 0);
    }
    EXPECT_EQ(CDebugScreen::GetText(3, 5, 11), "FPS=20.00  ");
    EXPECT_EQ(CDebugScreen::GetText(3, 6, 25), "TPF=2500 == 0.040000 T/s ");
    EXPECT_EQ(CDebugScreen::GetText(3, 7, 10), "Mem=0.00MB");

    CpuClockKHz = clock;
    // The counter is a local object, so its pointer has to be withdrawn before the test returns.
    SetCycleCounter(nullptr);
}

} // namespace
