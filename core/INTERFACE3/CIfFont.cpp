#include "core/INTERFACE3/CIfFont.h"

#include "core/CStream.h"
#include "core/TraceLog.h"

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
    return font.release();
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
