#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    int32_t pixelHeight = 0;   // height times the vertical dialog-unit factor, truncated
    int32_t metricsHeight = 0; // the face's line height in pixels
    // Advances of the 65,536 UTF-16 code units: 0xF0 as the space, each one pixel wider than measured (0 stays 0),
    // code unit 1 the caret as wide as the widest character.
    std::vector<int32_t> widths;
    int32_t widest = 0;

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
};
