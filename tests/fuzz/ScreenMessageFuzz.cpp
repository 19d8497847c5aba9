// Chat lines from other players, game messages and console output are wrapped into on-screen message lines: any
// text at any width, with or without a speaker, must wrap without harm. A line holds at most the indent, the three
// carried tags and a piece of the text, and the wrapping never loses or adds a character of a plain text.
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "ui/ScreenMessages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::unique_ptr<IFontGlyphSource> MessageBoxGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(5, font.pixelHeight);
}

CIfFont* MakeFont()
{
    SetFontGlyphSourceFactory(&MessageBoxGlyphs);
    auto* font = new CIfFont;
    font->faceName = "Box";
    font->height = 12;
    font->pixelHeight = 12;
    if (!font->MakeWidths())
        std::abort();
    font->widths[0] = 0;
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CIfFont* const font = MakeFont();
    if (size < 3)
        return 0;
    // The width (up to 2047 pixels, some negative), the speaker flag, then the text as UTF-16 units.
    const int32_t width = static_cast<int32_t>((data[0] | (data[1] << 8)) & 0xFFF) - 2048 / 2;
    const int32_t speaker = data[2] & 1;
    std::u16string text;
    for (size_t at = 3; at + 1 < size; at += 2)
    {
        const char16_t unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    std::vector<CWStr> lines;
    const int32_t count = WrapMessageText(text.c_str(), width, speaker, font, lines);
    if (count != static_cast<int32_t>(lines.size()))
        std::abort();
    size_t longest = 0;
    std::u16string joined;
    for (const CWStr& line : lines)
    {
        const std::u16string piece(line.c_str());
        longest = std::max(longest, piece.size());
        joined += piece;
    }
    // The indent is at most the text's own length in blanks; the carried tags are pieces of the text.
    if (longest > 5 * text.size() + 1)
        std::abort();
    // A plain text without tags, backslashes or a speaker comes back whole when the lines are joined.
    if (speaker == 0 && text.find_first_of(u"<\\") == std::u16string::npos && joined != text)
        std::abort();
    return 0;
}
