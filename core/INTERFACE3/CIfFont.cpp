/*
 * Loads and saves interface fonts, measures their characters and turns single characters into
 * textured screen items, drawing a glyph into an atlas texture when it is first needed. Read fills
 * the fields and calls MakeWidths, which sizes the width, place and rasterised tables that the
 * glyph methods depend on. MakeGlyphItem asks AllocGlyph for a cell when a character is not yet
 * rasterised, and AllocGlyph passes it on through RasteriseGlyphs to DrawGlyph. They share the
 * atlas state: textures fill row by row from a pen position, and a GlyphBatch keeps frames locked
 * across several glyphs.
 */
#include "core/INTERFACE3/CIfFont.h"

#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/FontWidthCache.h"
#include "core/TraceLog.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

// Takes the fields in the order Write puts them out, except that the caller has already read the
// name length byte. The caller owns the result; a short stream, an unusable height or a failed
// MakeWidths gives nullptr.
CIfFont* CIfFont::Read(CStream& stream, uint8_t nameLength, float unitY)
{
    auto font = std::make_unique<CIfFont>();
    font->faceName.resize(nameLength);
    if (nameLength != 0)
        stream.read(font->faceName.data(), nameLength);
    uint8_t shadow[2] = {0, 0};
    stream.ReadShort(font->height)
        .ReadShort(font->weight)
        .ReadByte(font->italic)
        .ReadByte(shadow[0])
        .ReadByte(shadow[1]);
    stream.ReadUInt(font->textColour).ReadUInt(font->shadowColour);
    if (!stream.IsGood())
        return nullptr;
    // The offsets are signed bytes in the stream: 0xFE becomes -2, a shadow to the left or above.
    font->shadowX = static_cast<int8_t>(shadow[0]);
    font->shadowY = static_cast<int8_t>(shadow[1]);
    const float pixels = static_cast<float>(font->height) * unitY;
    // Height 12 with unitY 1.5 gives 18 pixels. A product that is not finite or is too large
    // becomes 0, which keeps the integer conversion defined and is rejected by the next check.
    font->pixelHeight = std::isfinite(pixels) && std::fabs(pixels) < 65536.0f ? static_cast<int32_t>(pixels) : 0;
    if (font->pixelHeight <= 0 || font->LineHeight() > MaxGlyphCell)
    {
        TraceLog("Interface font \"%s\" of height %d (%d pixels) cannot be laid out in glyph atlases\n",
                 font->faceName.c_str(), static_cast<int32_t>(font->height), font->pixelHeight);
        return nullptr;
    }
    if (!font->MakeWidths())
        return nullptr;
    return font.release();
}

// Opens the glyph source, fills the widths from the cache or by measuring, then resets the atlases
// to empty. It answers false when the source cannot be opened or a cell would exceed MaxGlyphCell.
bool CIfFont::MakeWidths()
{
    std::string error;
    std::shared_ptr<IFontGlyphSource> source = GetFontGlyphSourceFactory()(*this, error);
    if (source == nullptr)
    {
        TraceLog("Interface font \"%s\" cannot be opened: %s\n", faceName.c_str(), error.c_str());
        return false;
    }
    metricsHeight = source->LineHeight();
    ascent = std::clamp(source->Ascent(), 0, std::max(metricsHeight, 0));
    if (metricsHeight + std::abs(static_cast<int32_t>(shadowY)) > MaxGlyphCell)
    {
        TraceLog("Interface font \"%s\": its line of %d pixels does not fit a glyph atlas\n", faceName.c_str(),
                 metricsHeight);
        return false;
    }
    SFontWidthKey key;
    key.height = static_cast<int16_t>(-pixelHeight);
    key.weight = weight;
    key.italic = italic;
    key.charset = FontCharsetSetting();
    key.faceName = faceName.size() <= FontWidthCache::MaxFaceName ? faceName : faceName.substr(0, 255);
    const bool cached = UseFontsCacheSetting() && !CSWDFileSystem::Instance().GetOutputFolder().IsEmpty();
    if (!cached || !LoadFontWidthsCache(widths, key))
    {
        // The loop leaves out the last code unit, so its measured width stays 0.
        widths.assign(FontWidthCache::CodeUnits, 0);
        for (int32_t code = 0; code < FontWidthCache::CodeUnits - 1; ++code)
            widths[code] = source->Advance(static_cast<char32_t>(code));
        // The raw advances are saved before the adjustments below. Saving later would add the
        // extra pixel again on each load from the cache.
        if (cached)
            SaveFontWidthsCache(widths, key);
    }
    // Code 0xF0 acts as a second space: it takes the width of 0x20 here, and DrawGlyph renders it
    // as 0x20.
    widths[0xF0] = widths[0x20];
    widest = 0;
    for (int32_t code = 1; code < FontWidthCache::CodeUnits; ++code)
    {
        widths[code] += 1;
        widest = std::max(widest, widths[code]);
    }
    // Code 1 is the caret cell, so it is made as wide as the widest character.
    widths[1] = widest;
    if (widest + std::abs(static_cast<int32_t>(shadowX)) > MaxGlyphCell || widest <= 0)
    {
        TraceLog("Interface font \"%s\": its widest character (%d pixels) does not fit a glyph atlas\n",
                 faceName.c_str(), widest);
        return false;
    }
    glyphSource = std::move(source);
    for (CTexture* texture : atlases.textures)
        TextureRelease(texture);
    atlases.textures.clear();
    atlases.current = -1;
    atlases.penX = 0;
    atlases.penY = 0;
    atlases.places.assign(FontWidthCache::CodeUnits, SGlyphPlace());
    atlases.rasterised.assign(FontWidthCache::CodeUnits / 64, 0);
    // Sets the bit of code 0, so MakeGlyphItem does not try to place it and gives it an item
    // without a texture.
    atlases.rasterised[0] = 1;
    int64_t widthSum = 0;
    for (const int32_t width : widths)
        widthSum += width;
    // Estimates the pixels that all cells need, shadow included. AllocGlyph subtracts each placed
    // cell, and NewGlyphTexture picks the next atlas size from what is left.
    atlases.remainingArea =
        static_cast<int64_t>(GlyphLineHeight()) *
        (widthSum + static_cast<int64_t>(std::abs(static_cast<int32_t>(shadowX))) * (FontWidthCache::CodeUnits - 1));
    return true;
}

void CIfFont::Write(CStream& stream) const
{
    // The length must fit one byte, so a name of 255 bytes or more is cut to 254.
    const auto length = static_cast<uint8_t>(faceName.size() < 0xFF ? faceName.size() : 0xFE);
    stream.WriteByte(length);
    stream.write(faceName.data(), length);
    stream.WriteShort(height).WriteShort(weight).WriteByte(italic);
    stream.WriteByte(static_cast<uint8_t>(shadowX)).WriteByte(static_cast<uint8_t>(shadowY));
    stream.WriteUInt(textColour).WriteUInt(shadowColour);
}

// Uses the nominal pixel height, so it works before a glyph source is open; GlyphLineHeight uses
// the measured height instead and sets the atlas rows.
int32_t CIfFont::LineHeight() const
{
    return pixelHeight + std::abs(static_cast<int32_t>(shadowY));
}

CIfFont::SGlyphAtlases::~SGlyphAtlases()
{
    // Frames still locked by a batch belong to the textures released below, so they are unlocked
    // first.
    for (CTextureFrame* frame : batchFrames)
        frame->Unlock();
    for (CTexture* texture : textures)
        TextureRelease(texture);
}

int32_t CIfFont::GlyphLineHeight() const
{
    return metricsHeight + std::abs(static_cast<int32_t>(shadowY));
}

int32_t CIfFont::GlyphAdvance(uint16_t code) const
{
    const int32_t width = code < widths.size() ? widths[code] : 0;
    return width + std::abs(static_cast<int32_t>(shadowX));
}

// One bit per code in 64-bit words: code 130 is bit 2 of word 2. Codes beyond the table count as
// not rasterised.
bool CIfFont::IsRasterised(uint16_t code) const
{
    const size_t word = code / 64u;
    return word < atlases.rasterised.size() && ((atlases.rasterised[word] >> (code % 64u)) & 1u) != 0;
}

void CIfFont::NewGlyphTexture(int32_t advance)
{
    // The first side whose square takes no more than nine tenths of what is still to come, or below a line (then
    // one larger); never a side that cannot hold this glyph's cell.
    const int32_t line = GlyphLineHeight();
    int32_t index = 0;
    // As an example, a side of 256 (65536 pixels) is accepted only from a remaining area of 72818
    // pixels; with less, the next entry is tried.
    while (index < 4 && static_cast<int64_t>(AtlasSides[index]) * AtlasSides[index] * 10 > atlases.remainingArea * 9 &&
           AtlasSides[index] >= line)
        ++index;
    if (index == 4 || AtlasSides[index] < line)
        index = std::max(index - 1, 0);
    while (index > 0 && (AtlasSides[index] < line || AtlasSides[index] < advance))
        --index;
    const int32_t side = AtlasSides[index];
    CTexture* texture = TextureCreate(side, side, 1, CTexture::FlagAlpha, nullptr, -1);
    if (texture == nullptr)
    {
        // With no current atlas the glyph stays unplaced, and the next AllocGlyph tries to create
        // a texture again.
        atlases.current = -1;
        return;
    }
    if (CTextureFrame* frame = texture->GetFrame(0); frame != nullptr)
        if (uint32_t* words = frame->Lock(); words != nullptr)
        {
            // DrawGlyph writes only covered pixels, so everything around the glyphs has to be 0
            // beforehand.
            std::fill(words, words + frame->GetPixelWords(), 0u);
            frame->Unlock();
        }
    atlases.textures.push_back(texture);
    atlases.current = static_cast<int32_t>(atlases.textures.size()) - 1;
    atlases.penX = 0;
    atlases.penY = 0;
}

CIfFont::GlyphBatch::GlyphBatch(CIfFont& font) : m_font(font)
{
    ++m_font.atlases.batchDepth;
}

// Batches may nest; only the outermost one unlocks the frames that RasteriseGlyphs collected.
CIfFont::GlyphBatch::~GlyphBatch()
{
    if (--m_font.atlases.batchDepth > 0)
        return;
    for (CTextureFrame* frame : m_font.atlases.batchFrames)
        frame->Unlock();
    m_font.atlases.batchFrames.clear();
}

// Gives the glyph the next free cell and draws it at once. On a side of 128 with the pen at 120,
// an advance of 10 does not fit, so the pen returns to 0 one line lower; if that row does not fit
// either, a new texture is started.
void CIfFont::AllocGlyph(uint16_t code)
{
    if (atlases.places.empty())
        return;
    const int32_t line = GlyphLineHeight();
    const int32_t advance = GlyphAdvance(code);
    if (atlases.current < 0)
        NewGlyphTexture(advance);
    if (atlases.current < 0)
        return;
    const int32_t side = atlases.textures[atlases.current]->GetFrame(0)->m_width;
    if (atlases.penX + advance > side)
    {
        atlases.penY += line;
        atlases.penX = 0;
        if (atlases.penY + line > side || advance > side)
            NewGlyphTexture(advance);
        if (atlases.current < 0)
            return;
    }
    SGlyphPlace& place = atlases.places[code];
    // The cell corner is stored in bytes, so atlas sides must not exceed 256 or positions would
    // wrap.
    place.x = static_cast<uint8_t>(atlases.penX);
    place.y = static_cast<uint8_t>(atlases.penY);
    place.texture = static_cast<uint16_t>(atlases.current);
    // Must be set before the call below, because RasteriseGlyphs stops at a glyph that is not
    // placed.
    place.placed = true;
    atlases.remainingArea -= static_cast<int64_t>(advance) * line;
    atlases.penX += advance;
    RasteriseGlyphs(code, code, nullptr, 0);
}

namespace
{

// Texture frames keep red in the low byte.
uint32_t FrameWord(uint32_t argb)
{
    // Swaps red and blue and leaves alpha and green in place: 0xFF112233 becomes 0xFF332211.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

} // namespace

// Draws the glyph at its atlas position in target, where pitch counts pixels per row. frameWords
// selects the colour order of texture frames; otherwise the colours are written as stored.
void CIfFont::DrawGlyph(uint16_t code, uint32_t* target, int32_t pitch, bool frameWords)
{
    const int32_t width = code < widths.size() ? widths[code] : 0;
    const int32_t height = metricsHeight;
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> cell(static_cast<size_t>(width) * height, 0);
    // The caret is a line along the bottom row of its cell; code 10 stays blank.
    if (code == 1)
        std::fill(cell.end() - width, cell.end(), uint8_t{1});
    else if (code != 10 && glyphSource != nullptr)
        glyphSource->Render(code == 0xF0 ? char32_t{0x20} : char32_t{code}, width, height, cell.data());
    const SGlyphPlace& place = atlases.places[code];
    const int32_t sx = shadowX;
    const int32_t sy = shadowY;
    const uint32_t shadow = frameWords ? FrameWord(shadowColour) : shadowColour;
    const uint32_t text = frameWords ? FrameWord(textColour) : textColour;
    const auto copy = [&](int32_t dx, int32_t dy, uint32_t colour)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (cell[static_cast<size_t>(y) * width + x] != 0)
                    target[static_cast<size_t>(place.y + y + dy) * pitch + place.x + x + dx] = colour;
    };
    // Whichever copy lies further left or up starts at 0, so both fit the cell widened by the
    // shadow. With shadowX 2 the shadow moves by 2; with -2 the text does. The text comes second
    // to cover the shadow.
    copy(std::max(sx, 0), std::max(sy, 0), shadow);
    copy(std::max(-sx, 0), std::max(-sy, 0), text);
}

// Draws placed glyphs into the caller's buffer, or into their own atlas frames when target is
// null; only the latter marks them as rasterised. The first unplaced code ends the whole range.
void CIfFont::RasteriseGlyphs(uint16_t first, uint16_t last, uint32_t* target, int32_t pitch)
{
    if (atlases.places.empty())
        return;
    // The counter is wider than the codes, so a last of 0xFFFF still ends the loop.
    for (uint32_t code = first; code <= last; ++code)
    {
        const SGlyphPlace& place = atlases.places[code];
        if (!place.placed || place.texture >= atlases.textures.size())
            return;
        if (target != nullptr)
        {
            DrawGlyph(static_cast<uint16_t>(code), target, pitch, false);
            continue;
        }
        CTextureFrame* frame = atlases.textures[place.texture]->GetFrame(0);
        if (frame == nullptr || frame->GetPixels() == nullptr)
            return;
        // In a batch the frame stays locked (and its device copy stale) until the batch ends.
        const bool kept = atlases.batchDepth > 0;
        // A frame already locked by this batch is reused through its pixels and not locked a
        // second time.
        const bool locked = kept && std::find(atlases.batchFrames.begin(), atlases.batchFrames.end(), frame) !=
                                        atlases.batchFrames.end();
        uint32_t* words = locked ? frame->GetPixels() : frame->Lock();
        if (kept && !locked)
            atlases.batchFrames.push_back(frame);
        DrawGlyph(static_cast<uint16_t>(code), words, frame->m_width, true);
        if (!kept)
            frame->Unlock();
        atlases.rasterised[code / 64u] |= uint64_t{1} << (code % 64u);
    }
}

// Builds a new item for one character cell at (x, y), or answers nullptr when clipping leaves
// nothing of it. The glyph is rasterised even if its cell is then clipped away.
CTextItem* CIfFont::MakeGlyphItem(uint16_t code, int32_t x, int32_t y, const SIfRect& clip, uint32_t colour,
                                  int32_t blinkPeriod, bool caret, bool noClip)
{
    if (caret)
        code = 1;
    if (!IsRasterised(code))
        AllocGlyph(code);
    const SIfRect cell{x, y, x + GlyphAdvance(code), y + GlyphLineHeight()};
    SIfRect rect = cell;
    if (!noClip)
    {
        rect.left = std::max(rect.left, clip.left);
        rect.top = std::max(rect.top, clip.top);
        rect.right = std::min(rect.right, clip.right);
        rect.bottom = std::min(rect.bottom, clip.bottom);
        if (rect.left >= rect.right || rect.top >= rect.bottom)
            return nullptr;
    }
    auto* item = new CTextItem(rect);
    const SGlyphPlace* place = code < atlases.places.size() ? &atlases.places[code] : nullptr;
    // Spaces and glyphs without a place still get an item covering their cell, but with no
    // texture.
    if (code == 0x20 || code == 0xF0 || place == nullptr || !place->placed || place->texture >= atlases.textures.size())
    {
        item->Set(SItemUv{}, nullptr, 0, colour, blinkPeriod, 0, 1, 0, 0, 0);
        return item;
    }
    CTexture* texture = atlases.textures[place->texture];
    const auto side = static_cast<float>(texture->GetFrame(0)->m_width);
    // A cut cell shows the matching part of its glyph.
    SItemUv uv;
    // With the glyph at 64 in an atlas of side 256 and 4 pixels cut off on the left, u0 is 68 /
    // 256.
    uv.u0 = static_cast<float>(place->x + rect.left - cell.left) / side;
    uv.u1 = static_cast<float>(place->x + rect.right - cell.left) / side;
    uv.v0 = static_cast<float>(place->y + rect.top - cell.top) / side;
    uv.v1 = static_cast<float>(place->y + rect.bottom - cell.top) / side;
    item->Set(uv, texture, 0, colour, blinkPeriod, 0, 1, 0, 0, 0);
    return item;
}
