#pragma once

#include "core/Format.h"

#include <cstdint>
#include <string>
#include <string_view>

class CTexture;

// The debug text screen: a grid of 192 rows of 256 one-byte character codes (0 = empty) that engine modules print
// diagnostic text into and that the frame renderer draws over everything while the screen is shown. Glyphs are 8 x 16
// pixels from two 128 x 128 textures, codes 0-127 in the first and 128-255 (East European letters) in the second.
// Printing happens on the main thread and on the game thread, which never run at once; there is no lock.
class CDebugScreen
{
public:
    static constexpr int32_t Columns = 256;
    static constexpr int32_t Rows = 192;
    static constexpr int32_t CellCount = Columns * Rows;
    static constexpr int32_t GlyphWidth = 8;
    static constexpr int32_t GlyphHeight = 16;
    // Formatted text is cut to this many bytes, the terminator included.
    static constexpr int32_t FormatLimit = 4096;

    // Clears the grid, hides the screen and renders the glyphs into their two textures; 1.
    static int32_t Init();
    // Releases the glyph textures.
    static void Done();

    // Appends formatted text at the cursor: line feeds go to the next row, tabs to the next multiple of 8; the grid
    // scrolls up a row whenever the cursor reaches the last row the screen shows. Answers the new cursor.
    template <class... Args>
    static int32_t Print(const char* format, const Args&... args)
    {
        return PrintText(StrFormat(format, args...));
    }
    // Copies formatted text into the grid from a column of a row on (continuing on the next rows), without
    // interpreting control characters and never reaching the grid's last cell; the cursor stays. Answers the number
    // of characters copied.
    template <class... Args>
    static int32_t PrintAt(int32_t column, int32_t row, const char* format, const Args&... args)
    {
        return PrintTextAt(column, row, StrFormat(format, args...));
    }
    // The same for text as it stands, without the formatter (for lines written every step).
    static int32_t PutTextAt(int32_t column, int32_t row, std::string_view text);
    // Draws the grid over the frame while the screen is shown.
    static void Draw();
    // Empties every cell (the cursor stays); 0.
    static int32_t Clear();

    // A row's characters from a column on, up to length of them, with spaces for empty cells.
    static std::string GetText(int32_t column, int32_t row, int32_t length);
    static uint8_t GetCell(int32_t column, int32_t row);
    static int32_t GetCursor();
    // The shown switch (0 at start).
    static int32_t& Shown();
    // Glyph texture 0 (codes 0-127) or 1 (128-255); null before Init.
    static CTexture* GetGlyphTexture(int32_t half);
    // The font the glyphs are rendered from (the system's fixed-pitch font unless changed).
    static void SetFontPath(const char* path);

private:
    static int32_t PrintText(const CStr& text);
    static int32_t PrintTextAt(int32_t column, int32_t row, const CStr& text);
};

void DebugTextInit();
// Writes a text as it stands, never as a format (the sink of the script report channel).
void DebugTextPrint(const char* text);
void DebugTextDone();
// Registers the console entries of the debug screen.
void RegisterDebugScreenConsoleEntries();
