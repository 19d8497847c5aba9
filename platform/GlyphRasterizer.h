#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// Glyphs of a fixed-pitch font through FreeType, rendered without smoothing into cells of whole pixels. A rasterizer
// that has no font (never opened, or the file could not be read) renders empty cells: that is its null form.
class GlyphRasterizer
{
public:
    // The font file the program's fixed-pitch text uses.
    static constexpr const char* DefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

    GlyphRasterizer();
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    // Opens the font at a size that fits cells of cellWidth x cellHeight pixels; false, with the reason in `error`,
    // when the file cannot be read as a font.
    bool Open(const std::string& path, int32_t cellWidth, int32_t cellHeight, std::string& error);
    bool IsOpen() const;
    // The glyph of a Unicode code point as cellWidth x cellHeight bytes (rows top down, 1 where the glyph covers the
    // pixel, else 0), its baseline a fixed distance above the cell's bottom. Code points the font lacks and every
    // code point without a font give an empty cell.
    std::vector<uint8_t> Render(char32_t code) const;

private:
    struct Face;
    std::unique_ptr<Face> m_face;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
};

} // namespace platform
