/*
 * Measures and draws single characters of a font held in memory, loading them with the same
 * monochrome hinting so that widths and pixels agree. Until Open succeeds the measuring methods
 * return 0 and Render leaves the cell alone. Open stores the face only once its pixel size is set,
 * which the metrics read later depend on. Advance and Render share the face's one glyph slot, so
 * each load replaces the glyph before it. FreeType gives these metrics in 64ths of a pixel, hence
 * the divisions by 64.
 */
#include "platform/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstddef>
#include <utility>

namespace platform
{

namespace
{
std::atomic<int64_t> g_measuredGlyphs{0};
}

struct FontFace::Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;

    // This body runs before the members are destroyed, so the bytes, which FreeType reads in
    // place, outlive the face. The face goes before the library that owns it.
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

FontFace::FontFace() = default;

FontFace::~FontFace() = default;

std::string FontFace::FileNameFor(const std::string& faceName, int32_t weight, bool italic)
{
    const bool mono = faceName.find("Mono") != std::string::npos || faceName.find("Courier") != std::string::npos ||
                      faceName.find("Fixed") != std::string::npos;
    const bool bold = weight >= 600;
    // "Courier New" at weight 700 in italic gives DejaVuSansMono-BoldOblique.ttf; a regular
    // upright face gets no dash.
    std::string name = mono ? "DejaVuSansMono" : "DejaVuSans";
    if (bold || italic)
        name += std::string("-") + (bold ? "Bold" : "") + (italic ? "Oblique" : "");
    return name + ".ttf";
}

bool FontFace::Open(std::vector<uint8_t> bytes, int32_t pixelHeight, std::string& error)
{
    // The old face and its cached advance are dropped first, so a failed Open leaves the object
    // closed.
    m_face.reset();
    m_missingAdvance = -1;
    auto face = std::make_unique<Face>();
    face->bytes = std::move(bytes);
    if (FT_Init_FreeType(&face->library) != 0)
    {
        error = "the font library did not start";
        return false;
    }
    if (face->bytes.empty() || FT_New_Memory_Face(face->library, face->bytes.data(),
                                                  static_cast<FT_Long>(face->bytes.size()), 0, &face->face) != 0)
    {
        error = "not a font file";
        return false;
    }
    if (pixelHeight <= 0 || FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0)
    {
        error = "the font has no size of " + std::to_string(pixelHeight) + " pixels";
        return false;
    }
    m_face = std::move(face);
    return true;
}

int32_t FontFace::LineHeight() const
{
    if (m_face == nullptr)
        return 0;
    const FT_Size_Metrics& metrics = m_face->face->size->metrics;
    return static_cast<int32_t>((metrics.ascender - metrics.descender) / 64);
}

int32_t FontFace::Ascent() const
{
    if (m_face == nullptr)
        return 0;
    return static_cast<int32_t>(m_face->face->size->metrics.ascender / 64);
}

int32_t FontFace::Advance(char32_t code)
{
    if (m_face == nullptr)
        return 0;
    FT_Face face = m_face->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Characters the face lacks all share glyph 0, so its advance is measured once and then
    // answered from the cache; -1 means not measured yet.
    if (index == 0 && m_missingAdvance >= 0)
        return m_missingAdvance;
    ++g_measuredGlyphs;
    int32_t advance = 0;
    // Adding 32 rounds to the nearest pixel: 480 is 7.5 pixels, and (480 + 32) / 64 gives 8.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) == 0)
        advance = static_cast<int32_t>((face->glyph->advance.x + 32) / 64);
    if (index == 0)
        m_missingAdvance = advance;
    return advance;
}

void FontFace::Render(char32_t code, int32_t width, int32_t height, uint8_t* cell)
{
    if (m_face == nullptr || width <= 0 || height <= 0)
        return;
    FT_Face face = m_face->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
        return;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    const int32_t ascent = static_cast<int32_t>(face->size->metrics.ascender / 64);
    const int32_t left = face->glyph->bitmap_left;
    const int32_t top = ascent - face->glyph->bitmap_top;
    for (int32_t row = 0; row < static_cast<int32_t>(bitmap.rows); ++row)
    {
        const int32_t y = top + row;
        if (y < 0 || y >= height)
            continue;
        const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (int32_t column = 0; column < static_cast<int32_t>(bitmap.width); ++column)
        {
            const int32_t x = left + column;
            // The leftmost pixel is the high bit of a byte: column 10 is byte 1, mask 0x20.
            // Uncovered pixels are not written and keep what the caller put there.
            if (x >= 0 && x < width && (bits[column >> 3] & (0x80 >> (column & 7))) != 0)
                cell[y * width + x] = 1;
        }
    }
}

int64_t FontFace::MeasuredGlyphs()
{
    return g_measuredGlyphs.load();
}

} // namespace platform
