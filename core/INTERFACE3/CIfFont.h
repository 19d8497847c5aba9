#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStream;
class CTextItem;
class CTexture;
class CTextureFrame;
class IFontGlyphSource;

// A font of the interface style: its definition as the style file gives it and the pixel height it has on the
// current screen.
class CIfFont
{
public:
    // Glyph positions in the atlases are 8-bit: no line or advance may exceed this.
    inline static constexpr int32_t MaxGlyphCell = 256;

    std::string faceName;
    int16_t height = 0; // dialog units
    int16_t weight = 400;
    uint8_t italic = 0;
    int8_t shadowX = 0;
    int8_t shadowY = 0;
    uint32_t textColour = 0xFFFFFFFFu;
    uint32_t shadowColour = 0xFF000000u;
    int32_t pixelHeight = 0;   // height times the vertical dialog-unit factor, truncated
    int32_t metricsHeight = 0; // the face's line height in pixels
    int32_t ascent = 0;        // the part of that line above the baseline
    // Advances of the 65,536 UTF-16 code units: 0xF0 as the space, each one pixel wider than measured (0 stays 0),
    // code unit 1 the caret as wide as the widest character.
    std::vector<int32_t> widths;
    int32_t widest = 0;

    // Where a character's glyph lies: its cell's top left in the glyph texture of that number.
    struct SGlyphPlace
    {
        uint8_t x = 0;
        uint8_t y = 0;
        uint16_t texture = 0;
        bool placed = false;
    };

    // The glyph atlases: square textures filled row by row as characters are first drawn. A copy of a font starts
    // with none of its own.
    struct SGlyphAtlases
    {
        SGlyphAtlases() = default;
        SGlyphAtlases(const SGlyphAtlases&) {}
        SGlyphAtlases& operator=(const SGlyphAtlases&) { return *this; }
        ~SGlyphAtlases();

        std::vector<SGlyphPlace> places;  // per code unit, once the font has widths
        std::vector<uint64_t> rasterised; // bit c: character c has its glyph; bit 0 from the start
        std::vector<CTexture*> textures;  // one reference each
        int32_t current = -1;             // the texture new glyphs go into; -1: a new one is needed
        int32_t penX = 0;
        int32_t penY = 0;
        int64_t remainingArea = 0;               // estimate of the pixels glyphs still need
        int32_t batchDepth = 0;                  // open glyph batches
        std::vector<CTextureFrame*> batchFrames; // frames a batch keeps locked until it ends
    };

    // Draws the glyphs that characters need for the first time while it lives into glyph textures that stay locked
    // until it ends, so that each texture goes to the device once for the whole batch instead of once per glyph.
    // Text layout opens one around a caption. Glyph textures are filled by whichever thread lays text out: the main
    // thread, or the game thread while it holds the frame semaphore that keeps drawing out; they take no lock of
    // their own.
    class GlyphBatch
    {
    public:
        explicit GlyphBatch(CIfFont& font);
        ~GlyphBatch();
        GlyphBatch(const GlyphBatch&) = delete;
        GlyphBatch& operator=(const GlyphBatch&) = delete;

    private:
        CIfFont& m_font;
    };

    // Texture sides a glyph atlas may have, largest first.
    inline static constexpr int32_t AtlasSides[4] = {256, 128, 64, 32};

    // Reads one definition whose face name of `nameLength` characters comes next, for a screen whose vertical
    // dialog-unit factor is unitY, and gets its widths (from the width cache, else measured and cached). Null (with
    // a trace line) when the stream fails, no face can be opened or the font cannot be laid out in glyph atlases
    // (a pixel height of 0 or less, a line or widest advance, with the shadow, over the atlas cell limit).
    static CIfFont* Read(CStream& stream, uint8_t nameLength, float unitY);
    // Writes a definition as Read takes it, its name length first.
    void Write(CStream& stream) const;

    // Fills the widths from the cache or the font's glyph source; false with a trace line when it cannot.
    bool MakeWidths();
    // The glyph line: pixel height plus the shadow's vertical offset.
    int32_t LineHeight() const;

    // The glyph cell: the face's line height plus the shadow's vertical offset, the character's width plus the
    // horizontal offset.
    int32_t GlyphLineHeight() const;
    int32_t GlyphAdvance(uint16_t code) const;
    bool IsRasterised(uint16_t code) const;
    const SGlyphPlace& GetGlyphPlace(uint16_t code) const { return atlases.places[code]; }
    const std::vector<CTexture*>& GetGlyphTextures() const { return atlases.textures; }

    // Reserves the character's cell in a glyph texture (the next in the row, else a new row, else a new texture)
    // and draws it there.
    void AllocGlyph(uint16_t code);
    // Draws characters first to last into their glyph cells (target null; stopping at a character that has no
    // cell), or into a caller's buffer of ARGB words `pitch` pixels wide, each at its own cell position: first every
    // covered pixel in the shadow colour moved by the shadow's positive offsets, then in the text colour moved by
    // the negative ones. Uncovered pixels are left as they are.
    void RasteriseGlyphs(uint16_t first, uint16_t last, uint32_t* target, int32_t pitch);
    // An item showing the character (the caret glyph when caret is set) with its cell's top left at (x, y), drawn
    // in `colour`; cut to the clip rectangle unless noClip is set, null when nothing of it remains. The space
    // makes an item without picture. Draws the glyph first when it has none yet.
    CTextItem* MakeGlyphItem(uint16_t code, int32_t x, int32_t y, const SIfRect& clip, uint32_t colour,
                             int32_t blinkPeriod, bool caret, bool noClip);

    // Where glyphs are drawn from: kept from reading the font (null for a font that only has its definition).
    std::shared_ptr<IFontGlyphSource> glyphSource;
    SGlyphAtlases atlases;

private:
    void NewGlyphTexture(int32_t advance);
    void DrawGlyph(uint16_t code, uint32_t* target, int32_t pitch, bool frameWords);
};
