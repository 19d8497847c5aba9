/*
 * Turns characters into one-byte-per-pixel cells of a fixed size. Open tries pixel sizes downwards
 * from the cell height, then fixes one baseline for the whole font; Render places each glyph
 * against that baseline and cuts off what falls outside the cell. Render is const but still
 * overwrites the glyph slot of the shared FreeType face, so calls on one object must not overlap.
 */
#include "platform/GlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace platform
{

struct GlyphRasterizer::Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Rows from the cell's top to the baseline.
    int32_t baseline = 0;

    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

GlyphRasterizer::GlyphRasterizer() = default;

GlyphRasterizer::~GlyphRasterizer() = default;

bool GlyphRasterizer::Open(const std::string& path, int32_t cellWidth, int32_t cellHeight, std::string& error)
{
    m_face.reset();
    // Set before the font is read, so after a failed Open Render still returns a zeroed cell of
    // this size, at least one pixel each way.
    m_cellWidth = std::max(cellWidth, 1);
    m_cellHeight = std::max(cellHeight, 1);
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0)
    {
        error = "the font library did not start";
        return false;
    }
    if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0)
    {
        error = "cannot read the font " + path;
        return false;
    }
    // The largest pixel size whose advance and line height fit the cell.
    int32_t size = m_cellHeight;
    for (; size > 1; --size)
    {
        if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(size)) != 0)
            continue;
        const FT_Size_Metrics& metrics = face->face->size->metrics;
        // Rounded up so that part of a pixel counts as a whole one: 1100 / 64 is about 17.2 and
        // needs 18 rows.
        const long height = (metrics.ascender - metrics.descender + 63) / 64;
        const long advance = (metrics.max_advance + 63) / 64;
        if (height <= m_cellHeight && advance <= m_cellWidth)
            break;
    }
    // The loop can end at size 1 without having set it, so the chosen size is set here and
    // checked.
    if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(size)) != 0)
    {
        error = "the font " + path + " has no size that fits";
        return false;
    }
    const FT_Size_Metrics& metrics = face->face->size->metrics;
    // Rounded up separately, the two can exceed the cell by a row, hence the max with 0 below.
    // With 20 rows, ascender 14 and descender 4, the baseline is 14 + 2 / 2 = 15.
    const int32_t ascender = static_cast<int32_t>((metrics.ascender + 63) / 64);
    const int32_t descender = static_cast<int32_t>((-metrics.descender + 63) / 64);
    // Spare rows go half above and half below the glyphs.
    face->baseline = ascender + std::max(0, m_cellHeight - ascender - descender) / 2;
    m_face = std::move(face);
    return true;
}

bool GlyphRasterizer::IsOpen() const
{
    return m_face != nullptr;
}

std::vector<uint8_t> GlyphRasterizer::Render(char32_t code) const
{
    std::vector<uint8_t> cell(static_cast<size_t>(m_cellWidth) * static_cast<size_t>(m_cellHeight), 0);
    if (m_face == nullptr)
        return cell;
    FT_Face face = m_face->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
        return cell;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return cell;
    // Centres the advance rather than the bitmap: in a cell 10 wide, an advance of 8 moves the
    // glyph right by 1. An advance wider than the cell gets no shift.
    const int32_t left =
        slot->bitmap_left + std::max(0, (m_cellWidth - static_cast<int32_t>(slot->advance.x / 64)) / 2);
    const int32_t top = m_face->baseline - slot->bitmap_top;
    for (int32_t row = 0; row < static_cast<int32_t>(bitmap.rows); ++row)
    {
        const int32_t y = top + row;
        if (y < 0 || y >= m_cellHeight)
            continue;
        const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (int32_t column = 0; column < static_cast<int32_t>(bitmap.width); ++column)
        {
            const int32_t x = left + column;
            if (x < 0 || x >= m_cellWidth)
                continue;
            if ((line[column / 8] & (0x80 >> (column % 8))) != 0)
                cell[static_cast<size_t>(y) * static_cast<size_t>(m_cellWidth) + static_cast<size_t>(x)] = 1;
        }
    }
    return cell;
}

} // namespace platform
