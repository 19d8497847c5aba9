#pragma once

#include <cstdint>
#include <string>

class CStream;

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
    int32_t pixelHeight = 0; // height times the vertical dialog-unit factor, truncated

    // Reads one definition whose face name of `nameLength` characters comes next, for a screen whose vertical
    // dialog-unit factor is unitY. Null (with a trace line) when the stream fails or the font cannot be laid out
    // in glyph atlases (a pixel height of 0 or less, or a line higher than the atlas cell limit).
    static CIfFont* Read(CStream& stream, uint8_t nameLength, float unitY);
    // Writes a definition as Read takes it, its name length first.
    void Write(CStream& stream) const;

    // The glyph line: pixel height plus the shadow's vertical offset.
    int32_t LineHeight() const;
};
