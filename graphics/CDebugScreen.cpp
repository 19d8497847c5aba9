/*
 * Keeps a character grid, a cursor and two glyph textures in one shared state, and turns the grid
 * into textured rectangles. Init has to run before anything can be drawn: it clears the state and
 * renders the 256 codes through the font into the textures. Printing only writes codes into the
 * grid, either at the cursor with scrolling or at a fixed place without it. Draw later reads the
 * grid in one pass for each texture. The shown switch is handed out by reference, so the console
 * changes the very field that Draw tests.
 */
#include "graphics/CDebugScreen.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "platform/GlyphRasterizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace
{

// The sizes depend on each other: 16 glyphs of 8 pixels and 8 rows of 16 pixels fill 128 x 128
// exactly, one texture for 128 codes.
constexpr int32_t TextureSide = 128;
constexpr int32_t GlyphsPerRow = 16;
constexpr int32_t GlyphRows = 8;
constexpr uint32_t GlyphTextureFlags = 0x80;
constexpr uint32_t TextColor = 0xFFFFFFFF;
constexpr float TextDepth = 0.001f;

// Codes 128-255 of the East European code page (Windows-1250) as Unicode; 0 where the code page has no character.
constexpr std::array<char32_t, 128> EastEuropean = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Cells lie row by row, so a cell's index is row x 256 + column, and the cursor is such an index.
// The font path is not reset by Init.
struct ScreenState
{
    std::array<uint8_t, CDebugScreen::CellCount> cells{};
    int32_t cursor = 0;
    int32_t shown = 0;
    CTexture* glyphs[2] = {nullptr, nullptr};
    std::string fontPath = platform::GlyphRasterizer::DefaultFontPath;
};

ScreenState& State()
{
    static ScreenState state;
    return state;
}

// Takes codes 0 to 255 and answers 0 for control characters and for gaps in the code page. Code
// 0xA3 reads table entry 35, which is 0x0141.
char32_t CodePoint(int32_t code)
{
    if (code < 0x20 || code == 0x7F)
        return 0;
    if (code < 0x80)
        return static_cast<char32_t>(code);
    return EastEuropean[static_cast<size_t>(code - 0x80)];
}

// The rows the screen shows: as many 16-pixel rows as its height holds (all of them before a device exists).
int32_t VisibleRows()
{
    const int32_t height = GraphDevice().screenHeight;
    if (height <= 0)
        return CDebugScreen::Rows;
    // A height of 1080 gives 67 rows. The lower bound of 1 matters to PrintText: with a limit of 0
    // its scrolling would push the cursor below zero.
    return std::clamp(height / CDebugScreen::GlyphHeight, 1, CDebugScreen::Rows);
}

// Moves the whole grid, not just the visible rows, so text put at a fixed place moves up too. The
// ranges overlap, hence memmove. The caller moves the cursor.
void ScrollUp()
{
    ScreenState& s = State();
    std::memmove(s.cells.data(), s.cells.data() + CDebugScreen::Columns,
                 static_cast<size_t>(CDebugScreen::CellCount - CDebugScreen::Columns));
    std::fill(s.cells.end() - CDebugScreen::Columns, s.cells.end(), uint8_t{0});
}

// The formatting's limit: the text of one call is cut to the buffer the formatting writes into.
int32_t LimitedLength(const CStr& text)
{
    return std::min(text.GetLength(), CDebugScreen::FormatLimit - 1);
}

// Clearing the pointers makes a second call harmless and tells Draw that there is nothing to draw
// with.
void ReleaseGlyphs()
{
    for (CTexture*& texture : State().glyphs)
    {
        if (texture != nullptr)
            TextureRelease(texture);
        texture = nullptr;
    }
}

// Glyph pixels of codes 128 x half to 128 x half + 127: opaque white where a glyph covers the pixel, else clear.
void FillGlyphTexture(CTexture& texture, int32_t half, const platform::GlyphRasterizer& font)
{
    CTextureFrame* frame = texture.GetFrame(0);
    if (frame == nullptr || frame->GetPixels() == nullptr)
        return;
    uint32_t* pixels = frame->GetPixels();
    std::fill(pixels, pixels + TextureSide * TextureSide, 0u);
    for (int32_t index = 0; index < GlyphsPerRow * GlyphRows; ++index)
    {
        // The cell holds one byte per pixel, row by row. In half 1, index 35 is code 163 and lands
        // at left 3 x 8 = 24, top 2 x 16 = 32.
        const std::vector<uint8_t> cell = font.Render(CodePoint(half * 128 + index));
        const int32_t left = (index % GlyphsPerRow) * CDebugScreen::GlyphWidth;
        const int32_t top = (index / GlyphsPerRow) * CDebugScreen::GlyphHeight;
        for (int32_t y = 0; y < CDebugScreen::GlyphHeight; ++y)
        {
            for (int32_t x = 0; x < CDebugScreen::GlyphWidth; ++x)
            {
                if (cell[static_cast<size_t>(y * CDebugScreen::GlyphWidth + x)] != 0)
                    pixels[(top + y) * TextureSide + left + x] = 0xFFFFFFFF;
            }
        }
    }
    if (frame->HasDeviceCopy())
        TextureService().Unload(*frame);
}

// One pass over the grid: the cells whose codes lie in the half's 128 codes, with its glyph texture.
void DrawHalf(int32_t half, int32_t columns, int32_t rows)
{
    ScreenState& s = State();
    const float* adjust = GraphSetupData().adjust;
    GraphTextureSelect(s.glyphs[half], 0, 4096);
    for (int32_t row = 0; row < rows; ++row)
    {
        for (int32_t column = 0; column < columns; ++column)
        {
            const int32_t code = s.cells[static_cast<size_t>(row * CDebugScreen::Columns + column)];
            // Code 0 would belong to half 0 but means an empty cell, so it is skipped explicitly.
            if (code == 0 || code / 128 != half)
                continue;
            const int32_t glyph = code % 128;
            const float x = static_cast<float>(column * CDebugScreen::GlyphWidth);
            const float y = static_cast<float>(row * CDebugScreen::GlyphHeight);
            // The column and row of the glyph come from whole-number division before the scaling.
            // Code 65 is column 1, row 4, so u is 1/16 and v is 4/8.
            const float u = static_cast<float>(glyph % GlyphsPerRow) / GlyphsPerRow;
            const float v = static_cast<float>(glyph / GlyphsPerRow) / GlyphRows;
            GraphDriver.GraphDrawRect(x + adjust[AdjustXYLeft], x + CDebugScreen::GlyphWidth + adjust[AdjustXYRight],
                                      y + adjust[AdjustXYLeft], y + CDebugScreen::GlyphHeight + adjust[AdjustXYRight],
                                      u + adjust[AdjustUVLeft] / 4.0f,
                                      u + 1.0f / GlyphsPerRow + adjust[AdjustUVRight] / 4.0f,
                                      v + adjust[AdjustUVLeft] / 4.0f,
                                      v + 1.0f / GlyphRows + adjust[AdjustUVRight] / 4.0f, TextColor, TextDepth);
        }
    }
}

int32_t ClearCommand()
{
    return CDebugScreen::Clear();
}

} // namespace

int32_t CDebugScreen::Init()
{
    ScreenState& s = State();
    s.cells.fill(0);
    s.cursor = 0;
    s.shown = 0;

    platform::GlyphRasterizer font;
    std::string error;
    // A font that does not open is only traced: the textures are still created and the result is
    // still 1.
    if (!font.Open(s.fontPath, GlyphWidth, GlyphHeight, error))
        TraceLog("Debug screen without glyphs: %s\n", error.c_str());

    // Init may run again, so the textures of the previous run are released before their pointers
    // are overwritten.
    ReleaseGlyphs();
    for (int32_t half = 0; half < 2; ++half)
    {
        s.glyphs[half] = TextureCreate(TextureSide, TextureSide, 1, GlyphTextureFlags, nullptr, -1);
        if (s.glyphs[half] != nullptr)
            FillGlyphTexture(*s.glyphs[half], half, font);
    }
    return 1;
}

void CDebugScreen::Done()
{
    ReleaseGlyphs();
}

// Writes each character at the cursor and scrolls as needed; an empty text changes nothing.
int32_t CDebugScreen::PrintText(const CStr& text)
{
    ScreenState& s = State();
    const int32_t length = LimitedLength(text);
    if (length == 0)
        return s.cursor;
    const int32_t limit = VisibleRows() * Columns;
    const char* chars = text.c_str();
    for (int32_t i = 0; i < length; ++i)
    {
        const char c = chars[i];
        // From cursor 300, a line feed goes to (1 + 1) x 256 = 512 and a tab to 296 + 8 = 304.
        // Neither clears the cells it passes over.
        if (c == '\n')
            s.cursor = (s.cursor / Columns + 1) * Columns;
        else if (c == '\t')
            s.cursor = (s.cursor / 8) * 8 + 8;
        else
            s.cells[static_cast<size_t>(s.cursor++)] = static_cast<uint8_t>(c);
        // Checked after every character, so the next write stays inside the grid. With 67 visible
        // rows the limit is 17152, and reaching it scrolls once and sets the cursor to 16896. It
        // is a loop because a lower screen height since the last call can leave the cursor several
        // rows too far down.
        while (s.cursor >= limit)
        {
            ScrollUp();
            s.cursor -= Columns;
        }
    }
    return s.cursor;
}

int32_t CDebugScreen::PrintTextAt(int32_t column, int32_t row, const CStr& text)
{
    return PutTextAt(column, row, std::string_view(text.c_str(), static_cast<size_t>(LimitedLength(text))));
}

int32_t CDebugScreen::PutTextAt(int32_t column, int32_t row, std::string_view text)
{
    if (column < 0 || row < 0 || column >= Columns || row >= Rows)
        return 0;
    const int32_t start = row * Columns + column;
    const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), FormatLimit - 1));
    // The upper bound cannot be negative, as start is at most CellCount - 1. From column 250 of
    // row 191, start is 49146 and at most 5 characters fit.
    const int32_t count = std::clamp(length, 0, CellCount - 1 - start);
    std::memcpy(State().cells.data() + start, text.data(), static_cast<size_t>(count));
    return count;
}

void CDebugScreen::Draw()
{
    ScreenState& s = State();
    // Both textures are needed, so nothing is drawn before Init, after Done or when a texture
    // could not be created.
    if (s.shown == 0 || s.glyphs[0] == nullptr || s.glyphs[1] == nullptr)
        return;
    // Only whole cells that fit are drawn: a width of 1920 shows 240 of the 256 columns.
    const int32_t columns = std::min(GraphDevice().screenWidth / GlyphWidth, Columns);
    const int32_t rows = std::min(GraphDevice().screenHeight / GlyphHeight, Rows);
    // The batched rectangles take the filtering in force when they are drawn: point sampling until then.
    GraphDriver.GraphBilinear(0);
    DrawHalf(0, columns, rows);
    DrawHalf(1, columns, rows);
    GraphDriver.GraphFlushParticles(1, 1);
    GraphDriver.GraphBilinear(1);
}

int32_t CDebugScreen::Clear()
{
    State().cells.fill(0);
    return 0;
}

std::string CDebugScreen::GetText(int32_t column, int32_t row, int32_t length)
{
    std::string text;
    if (row < 0 || row >= Rows || column < 0 || column >= Columns || length <= 0)
        return text;
    // Unlike PutTextAt, reading stops at the end of the row: from column 250, a length of 10
    // yields 6 characters.
    length = std::min(length, Columns - column);
    for (int32_t i = 0; i < length; ++i)
    {
        const uint8_t code = GetCell(column + i, row);
        text.push_back(code == 0 ? ' ' : static_cast<char>(code));
    }
    return text;
}

uint8_t CDebugScreen::GetCell(int32_t column, int32_t row)
{
    if (row < 0 || row >= Rows || column < 0 || column >= Columns)
        return 0;
    return State().cells[static_cast<size_t>(row * Columns + column)];
}

int32_t CDebugScreen::GetCursor()
{
    return State().cursor;
}

int32_t& CDebugScreen::Shown()
{
    return State().shown;
}

CTexture* CDebugScreen::GetGlyphTexture(int32_t half)
{
    return half == 0 || half == 1 ? State().glyphs[half] : nullptr;
}

// Takes effect at the next Init, which opens the font; null is stored as an empty path.
void CDebugScreen::SetFontPath(const char* path)
{
    State().fontPath = path != nullptr ? path : "";
}

void DebugTextInit()
{
    CDebugScreen::Init();
}

void DebugTextPrint(const char* text)
{
    // Going through "%s" keeps percent signs in the text from being taken as conversions; null
    // prints nothing.
    if (text != nullptr)
        CDebugScreen::Print("%s", text);
}

void DebugTextDone()
{
    CDebugScreen::Done();
}

void RegisterDebugScreenConsoleEntries()
{
    CConsoleVar shown;
    shown.InitInt(ConsoleNames::GraphDebugScreen, &CDebugScreen::Shown())
        .SetHelp("Shows the debug text screen over the frame (1) or hides it (0).");
    RegisterConsoleVar(shown);
    CConsoleVar clear;
    clear.InitCommandRetInt(ConsoleNames::GraphDebugScreenClear, &ClearCommand)
        .SetHelp("Empties the debug text screen.");
    RegisterConsoleVar(clear);
}
