/*
 * Measures one line of text in pixels, with its markup tags, for the wrapper and other layout
 * code. MeasureTextRange walks the characters and adds up the width, while fonts and pictures met
 * on the way can only raise the height. It reads fonts through the small null-tolerant helpers,
 * finds tag fonts in the style tables and gets picture sizes from LoadMarkupPicture. The font in
 * force is handed in and out by the caller, so a text must be measured line by line in order.
 * Picture sizes follow the screen width, so a result holds only for the resolution it was measured
 * at.
 */
#include "core/INTERFACE3/TextMeasure.h"

#include "core/CodePage.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Picture sizes in tags are meant for a screen this wide and are scaled from it to the real one.
constexpr int32_t DesignScreenWidth = 640;
constexpr int32_t LargestPictureSize = 1024;
constexpr int32_t MeasureTabBlanks = 8;

} // namespace

int32_t FontLineHeight(const CIfFont* font)
{
    return font != nullptr ? font->metricsHeight : 0;
}

int32_t FontAscent(const CIfFont* font)
{
    return font != nullptr ? font->ascent : 0;
}

int32_t FontDescent(const CIfFont* font)
{
    return font != nullptr ? font->metricsHeight - font->ascent : 0;
}

// A character beyond the font's width table, like one in a null font, takes no room.
int32_t FontAdvance(const CIfFont* font, char16_t character)
{
    return font != nullptr && character < font->widths.size() ? font->widths[character] : 0;
}

int32_t FontEffectX(const CIfFont* font)
{
    return font != nullptr ? font->shadowX : 0;
}

int32_t FontEffectY(const CIfFont* font)
{
    return font != nullptr ? font->shadowY : 0;
}

// Besides the range, this checks that the table entry is filled, so GetStateFont can index the
// table with any answer that is not negative.
int32_t GetFontIndex(const CIfStyleState* state)
{
    if (state == nullptr)
        return -1;
    const int32_t index = state->GetFont();
    const std::vector<CIfFont*>& fonts = InterfaceStyleData().fonts;
    return index >= 0 && static_cast<size_t>(index) < fonts.size() && fonts[index] != nullptr ? index : -1;
}

CIfFont* GetStateFont(const CIfStyleState* state)
{
    const int32_t index = GetFontIndex(state);
    return index >= 0 ? InterfaceStyleData().fonts[index] : nullptr;
}

// The word just ahead of the record decides whether there is a first word to read: all ones, or a
// low half of 0, means there is none.
uint32_t GetStateColour(const CIfStyleState* state)
{
    const uint32_t* record = FindStyleRecord(state, 0);
    return record != nullptr && record[-1] != 0xFFFFFFFFu && (record[-1] & 0xFFFFu) != 0 ? record[0] : 0xFFFFFFFFu;
}

// On failure `colour` keeps the caller's value, so it may be read only when a font came back.
CIfFont* GetTagFont(int32_t number, uint32_t& colour)
{
    const CIfStyleSet* set = GetStyleSet(StyleSets::TextTagFonts);
    if (set == nullptr || set->states.empty() || number < 0)
        return nullptr;
    const auto count = static_cast<int32_t>(set->states.size());
    // Font numbers wrap around the set: with 5 states, tag number 7 shows the font of state 2.
    CIfFont* font = GetStateFont(set->GetState(number % count));
    if (font == nullptr)
        return nullptr;
    colour = GetStateColour(set->GetState(number));
    return font;
}

uint32_t GetTagFontDefaultColour(const CIfFont* font, const CIfFont* textFont, uint32_t textColour)
{
    if (font == textFont)
        return textColour;
    const CIfStyleSet* set = GetStyleSet(StyleSets::TextTagFonts);
    if (set == nullptr)
        return 0xFFFFFFFFu;
    for (const auto& [key, state] : set->states)
    {
        if (GetStateFont(state) == font)
            return GetStateColour(state);
    }
    return 0xFFFFFFFFu;
}

// On success the caller owns one reference to metrics.texture and must release it, even when it
// wants only the size, as MeasureTextRange does.
bool LoadMarkupPicture(const SMarkupPicture& picture, const char16_t* name, int32_t nameLength,
                       SMarkupPictureMetrics& metrics)
{
    char narrow[260];
    // A longer name is cut to 259 characters, which leaves room for the terminating 0.
    const int32_t length = std::min<int32_t>(nameLength, static_cast<int32_t>(sizeof narrow) - 1);
    for (int32_t i = 0; i < length; ++i)
    {
        // A character that the code page cannot show gives a negative value and becomes '-', so
        // the name keeps its length.
        const int32_t byte = WideCharToAnsi(name[i]);
        narrow[i] = static_cast<char>(byte >= 0 ? byte : '-');
    }
    narrow[length] = 0;
    // Cleared before loading, so a failed call leaves a null texture and zero sizes instead of
    // values from an earlier picture.
    metrics = SMarkupPictureMetrics();
    CTexture* texture = TextureLoad(narrow, 1, nullptr, LargestPictureSize);
    if (texture == nullptr)
        return false;
    const CTextureFrame* frame = texture->GetFrame(0);
    const int32_t frameHeight = frame != nullptr ? frame->m_height : 0;
    metrics.texture = texture;
    // Without a source rectangle in the tag, the square at the frame's top left with the frame's
    // height as its side is used, which also makes the drawn picture square.
    metrics.source = picture.hasSource
                         ? SIfRect{picture.source[0], picture.source[1], picture.source[2], picture.source[3]}
                         : SIfRect{0, 0, frameHeight, frameHeight};
    const int32_t size = picture.size >= 0 ? picture.size : frameHeight;
    // A size of 32 on a screen 1024 wide gives 32 * 1.6 = 51.2, cut to 51. A negative size in the
    // tag stands for the frame's own height.
    const double scaled = static_cast<double>(size) * (static_cast<double>(InterfaceScreenWidth()) / DesignScreenWidth);
    // The clamp keeps the value within int32_t, since converting a larger double would be
    // undefined.
    metrics.height = static_cast<int32_t>(std::clamp(scaled, -65536.0, 65536.0));
    const int32_t sourceWidth = metrics.source.Width();
    const int32_t sourceHeight = metrics.source.Height();
    // The width keeps the source's proportions at the scaled height: a source of 64 by 32 drawn 51
    // high is 102 wide. A source of no height gives width 0 instead of a division by zero.
    const double width = sourceHeight != 0 ? static_cast<double>(sourceWidth) / sourceHeight * metrics.height : 0.0;
    metrics.width = static_cast<int32_t>(std::clamp(width, -65536.0, 65536.0));
    return true;
}

uint64_t MeasureTextLine(const char16_t* text, uint32_t format, CIfFont* font, int32_t* caretIndex, int32_t* caretX,
                         int32_t* caretRight, int32_t* ascent, CIfFont** fontInOut)
{
    int32_t length = 0;
    while (text != nullptr && text[length] != 0)
        ++length;
    return MeasureTextRange(text, length, format, font, caretIndex, caretX, caretRight, ascent, fontInOut);
}

uint64_t MeasureTextRange(const char16_t* text, int32_t length, uint32_t format, CIfFont* font, int32_t* caretIndex,
                          int32_t* caretX, int32_t* caretRight, int32_t* ascent, CIfFont** fontInOut)
{
    // The line starts in the carried font, but `font` remains the text's own font, the one a
    // default-font tag goes back to.
    CIfFont* current = fontInOut != nullptr && *fontInOut != nullptr ? *fontInOut : font;
    const int32_t blank = FontAdvance(current, u' ');
    // Half a blank of margin comes before the text. The other half is added after the loop, or a
    // whole blank in edit mode.
    int32_t width = blank / 2;
    int32_t height = FontLineHeight(current);
    // The minimum discards the caller's starting value, so pass a large one (the wrapper uses
    // 255). An ascent of 0 passed in would hide the starting font's.
    if (ascent != nullptr)
        *ascent = std::min(*ascent, FontAscent(current));
    const bool edit = (format & CaptionFormat::EditMode) != 0;
    const bool tags = (format & CaptionFormat::Tags) != 0 && !edit;
    const bool accelerators = (format & CaptionFormat::LiteralAmpersand) == 0 && !edit;
    bool passedLineFeed = false;
    bool paragraph = false;
    bool caretFound = false;
    int32_t caretLeftMeasure = 0;
    int32_t caretRightMeasure = 0;
    const char16_t* end = text + length;
    // Makes a font current for the characters that follow. The height and ascent keep their
    // maximum, so a later small font never shrinks a line that already holds a large one.
    const auto raiseFont = [&](CIfFont* changed)
    {
        current = changed;
        height = std::max(height, FontLineHeight(current));
        if (ascent != nullptr)
            *ascent = std::max(*ascent, FontAscent(current));
    };
    for (int32_t i = 0; i < length; ++i)
    {
        char16_t c = text[i];
        bool measured = true;
        if (c == u'<' && tags)
        {
            SMarkupTag tag;
            // A tag that cannot be scanned ends the measuring of the whole line; the width so far
            // stands.
            if (!ScanMarkupTag(text + i, end, tag))
                break;
            // Stops on the tag's last character, because the loop adds the final step.
            i += tag.length - 1;
            measured = false;
            switch (tag.kind)
            {
                case MarkupTagKind::Character:
                    width += FontAdvance(current, static_cast<char16_t>(tag.value));
                    measured = true;
                    break;
                case MarkupTagKind::FontDefault:
                    raiseFont(font);
                    break;
                case MarkupTagKind::FontNumber:
                {
                    uint32_t colour = 0;
                    // An unknown font number leaves the current font in force.
                    if (CIfFont* tagFont = GetTagFont(static_cast<int32_t>(tag.value), colour))
                        raiseFont(tagFont);
                    break;
                }
                case MarkupTagKind::Picture:
                {
                    SMarkupPictureMetrics picture;
                    if (!LoadMarkupPicture(tag.picture, tag.name, tag.nameLength, picture))
                        break;
                    // Only the sizes are needed here, and they stay in the metrics after the
                    // reference is gone.
                    TextureRelease(picture.texture);
                    width += picture.width;
                    measured = true;
                    // Within a paragraph, a picture after a line feed still adds width but no
                    // longer raises the height or ascent.
                    if (passedLineFeed && paragraph)
                        break;
                    const char16_t align = tag.picture.align;
                    if (align == u'j')
                    {
                        height = std::max(height, picture.height);
                        // Two thirds of the picture, rounded, count as ascent: a height of 30
                        // gives 61 / 3 = 20.
                        if (ascent != nullptr)
                            *ascent = std::max(*ascent, (picture.height * 2 + 1) / 3);
                    }
                    else if (align == u't')
                        height = std::max(height, picture.height);
                    else
                    {
                        // The picture stands above the font's descent: 20 high in a font with
                        // descent 4, it makes both height and ascent at least 24.
                        const int32_t raised = picture.height + FontDescent(current);
                        height = std::max(height, raised);
                        if (ascent != nullptr)
                            *ascent = std::max(*ascent, raised);
                    }
                    break;
                }
                case MarkupTagKind::Paragraph:
                    paragraph = true;
                    break;
                default:
                    break;
            }
        }
        else if (c == u'&' && accelerators)
        {
            // A '&' that ends the range marks no character and adds nothing.
            if (i + 1 >= length)
                break;
            ++i;
            // The marked character takes at least the width of the underscore, and the '&' itself
            // takes none, so "&&" measures as one '&'.
            width += std::max(FontAdvance(current, text[i]), FontAdvance(current, u'_'));
        }
        else if (c == u'\t' && !edit)
            width += MeasureTabBlanks * blank;
        else if (c == u'\f' && !edit)
        {
            // Moves to the next multiple of eight blanks, staying put when already on one: with a
            // blank of 4, width 33 becomes 64 and 32 stays 32. The test above avoids dividing by
            // zero for a font without a blank.
            if (blank > 0)
                width = ((width - 1) / (MeasureTabBlanks * blank) + 1) * MeasureTabBlanks * blank;
        }
        else
        {
            if (c == u'\n')
                passedLineFeed = true;
            width += FontAdvance(current, c);
        }
        // The left edge is the width after the last character before the caret, the right edge the
        // width after the character at it. The first character at or past the index settles the
        // right edge, and later ones are ignored.
        if (measured && caretIndex != nullptr && !caretFound)
        {
            if (i < *caretIndex)
                caretLeftMeasure = width;
            else
            {
                caretRightMeasure = width;
                caretFound = true;
            }
        }
    }
    if (!edit)
        width += blank / 2;
    else
    {
        width += blank;
        // With a blank of 4 and characters 6 wide, index 2 gives left 2 + 12 = 14 and right 4 + 20
        // = 24. At index 0 the left edge is 0, without the leading margin. A caret behind the last
        // character has no right measure, so the full width is used.
        if (caretIndex != nullptr && caretX != nullptr && caretRight != nullptr)
        {
            *caretX = *caretIndex == 0 ? 0 : caretLeftMeasure;
            *caretRight = blank + (caretFound ? caretRightMeasure : width);
        }
    }
    if (fontInOut != nullptr)
        *fontInOut = current;
    return MakeTextSize(width, height);
}
