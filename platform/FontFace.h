#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// One face of a scalable font through FreeType at a pixel height (the em size): its line height and the hinted
// whole advances of characters. The interface's fonts measure their widths with it.
class FontFace
{
public:
    FontFace();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The DejaVu face file that stands in for a font of a name, weight and slant: Sans by default, Sans Mono for
    // names holding "Mono", "Courier" or "Fixed"; Bold from weight 600; Oblique when italic.
    static std::string FileNameFor(const std::string& faceName, int32_t weight, bool italic);

    // Opens the face from the bytes of a font file (kept while the face lives); false with the reason.
    bool Open(std::vector<uint8_t> bytes, int32_t pixelHeight, std::string& error);
    bool IsOpen() const { return m_face != nullptr; }
    // Ascender minus descender in whole pixels.
    int32_t LineHeight() const;
    // The ascender in whole pixels: where the baseline lies below the top of a line.
    int32_t Ascent() const;
    // The advance of a character in whole pixels; a character the face lacks has glyph 0's.
    int32_t Advance(char32_t code);
    // Renders a character without smoothing into width x height bytes (rows top down, 1 where it covers the
    // pixel), its origin at the cell's left edge and its baseline one ascender below the top; what falls outside
    // the cell is cut off and a character the face lacks draws glyph 0.
    void Render(char32_t code, int32_t width, int32_t height, uint8_t* cell);

    // How many glyphs FreeType has loaded to measure them, over all faces (for tests and benchmarks).
    static int64_t MeasuredGlyphs();

private:
    struct Face;
    std::unique_ptr<Face> m_face;
    int32_t m_missingAdvance = -1;
};

} // namespace platform
