#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>

class CIfFont;
class CTexture;
struct SMarkupPicture;

// The caption format word: how a window asks for its caption to be laid out.
namespace CaptionFormat
{
inline constexpr uint32_t AlignTop = 0x1;
inline constexpr uint32_t AlignBottom = 0x2; // neither: centred vertically
inline constexpr uint32_t AlignLeft = 0x4;   // wins over right
inline constexpr uint32_t AlignRight = 0x8;  // neither: centred
inline constexpr uint32_t WordWrap = 0x10;
inline constexpr uint32_t LiteralAmpersand = 0x20;
inline constexpr uint32_t Tags = 0x40;
inline constexpr uint32_t NoLineBreaks = 0x80;
inline constexpr uint32_t EditMode = 0x100;
} // namespace CaptionFormat

// A text size: width in the low 32 bits, height in the high 32 bits.
inline uint64_t MakeTextSize(int32_t width, int32_t height)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(height)) << 32 | static_cast<uint32_t>(width);
}
inline int32_t TextSizeWidth(uint64_t size)
{
    return static_cast<int32_t>(static_cast<uint32_t>(size));
}
inline int32_t TextSizeHeight(uint64_t size)
{
    return static_cast<int32_t>(static_cast<uint32_t>(size >> 32));
}

// What text layout reads of a font (null: a font of no size).
int32_t FontLineHeight(const CIfFont* font);
int32_t FontAscent(const CIfFont* font);
int32_t FontDescent(const CIfFont* font);
int32_t FontAdvance(const CIfFont* font, char16_t character);
int32_t FontEffectX(const CIfFont* font);
int32_t FontEffectY(const CIfFont* font);

// The index of a state record's font in the font table, -1 when it names none; the font itself or null.
int32_t GetFontIndex(const CIfStyleState* state);
CIfFont* GetStateFont(const CIfStyleState* state);
// The first word of record 0 of a state record, or 0xFFFFFFFF.
uint32_t GetStateColour(const CIfStyleState* state);

// The fonts of text tags (style set 99): the font of tag number N (null when the set is empty or the state has no
// font) and its colour.
CIfFont* GetTagFont(int32_t number, uint32_t& colour);
// The default colour of a font that a tag made current: the text's own colour for its own font, else that of the
// first tag font state showing the font.
uint32_t GetTagFontDefaultColour(const CIfFont* font, const CIfFont* textFont, uint32_t textColour);

// A picture of a tag: its texture (one reference for the caller; null when none could be loaded), the drawn size
// in screen pixels and the source rectangle in texels.
struct SMarkupPictureMetrics
{
    CTexture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    SIfRect source;
};
bool LoadMarkupPicture(const SMarkupPicture& picture, const char16_t* name, int32_t nameLength,
                       SMarkupPictureMetrics& metrics);

// Measures one line of text up to its terminating 0 (line feeds count as characters). fontInOut, when given,
// starts the line in *fontInOut and receives the font at its end; ascent, when given, is lowered to the starting
// font's ascent and raised by fonts and pictures; the caret outputs are set in edit mode.
uint64_t MeasureTextLine(const char16_t* text, uint32_t format, CIfFont* font, int32_t* caretIndex, int32_t* caretX,
                         int32_t* caretRight, int32_t* ascent, CIfFont** fontInOut);
// The same over `length` characters of a longer text.
uint64_t MeasureTextRange(const char16_t* text, int32_t length, uint32_t format, CIfFont* font, int32_t* caretIndex,
                          int32_t* caretX, int32_t* caretRight, int32_t* ascent, CIfFont** fontInOut);
