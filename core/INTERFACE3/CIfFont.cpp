#include "core/INTERFACE3/CIfFont.h"

#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/FontWidthCache.h"
#include "core/TraceLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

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
    font->shadowX = static_cast<int8_t>(shadow[0]);
    font->shadowY = static_cast<int8_t>(shadow[1]);
    const float pixels = static_cast<float>(font->height) * unitY;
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

bool CIfFont::MakeWidths()
{
    std::string error;
    std::unique_ptr<IFontGlyphSource> source = GetFontGlyphSourceFactory()(*this, error);
    if (source == nullptr)
    {
        TraceLog("Interface font \"%s\" cannot be opened: %s\n", faceName.c_str(), error.c_str());
        return false;
    }
    metricsHeight = source->LineHeight();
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
        widths.assign(FontWidthCache::CodeUnits, 0);
        for (int32_t code = 0; code < FontWidthCache::CodeUnits - 1; ++code)
            widths[code] = source->Advance(static_cast<char32_t>(code));
        if (cached)
            SaveFontWidthsCache(widths, key);
    }
    widths[0xF0] = widths[0x20];
    widest = 0;
    for (int32_t code = 1; code < FontWidthCache::CodeUnits; ++code)
    {
        widths[code] += 1;
        widest = std::max(widest, widths[code]);
    }
    widths[1] = widest;
    if (widest + std::abs(static_cast<int32_t>(shadowX)) > MaxGlyphCell || widest <= 0)
    {
        TraceLog("Interface font \"%s\": its widest character (%d pixels) does not fit a glyph atlas\n",
                 faceName.c_str(), widest);
        return false;
    }
    return true;
}

void CIfFont::Write(CStream& stream) const
{
    const auto length = static_cast<uint8_t>(faceName.size() < 0xFF ? faceName.size() : 0xFE);
    stream.WriteByte(length);
    stream.write(faceName.data(), length);
    stream.WriteShort(height).WriteShort(weight).WriteByte(italic);
    stream.WriteByte(static_cast<uint8_t>(shadowX)).WriteByte(static_cast<uint8_t>(shadowY));
    stream.WriteUInt(textColour).WriteUInt(shadowColour);
}

int32_t CIfFont::LineHeight() const
{
    return pixelHeight + std::abs(static_cast<int32_t>(shadowY));
}
