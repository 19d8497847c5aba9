/*
 * Turns a window's caption into drawable items, either by cloning a block made for another visual
 * state or by a full layout. The full path wraps the text into spans, picks the top of the first
 * line, and passes the spans in order to LayoutTextLine, which works on the block and moves y on
 * to the next line. One text state runs through all lines. The scratch and the paragraph are
 * shared by all calls, so a layout must end before another begins.
 */
#include "core/INTERFACE3/CaptionLayout.h"

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CParagraphLayout.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/TextLineLayout.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/services/CTexture.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

int64_t g_captionLayouts = 0;

// The caption layout's scratch: lines, tab stops and the line string, grown once and reused by every caption.
struct SCaptionScratch
{
    std::vector<TextLineSpan> spans;
    std::vector<TabStop> tabStops;
    std::vector<char16_t> line;
    std::vector<int32_t> lineStarts; // the glyph item count at each line's start
};

SCaptionScratch& CaptionScratch()
{
    static SCaptionScratch scratch;
    return scratch;
}

// The caption's paragraph: one for the program, attached to each caption while it is laid out.
CParagraphLayout& CaptionParagraph()
{
    static CParagraphLayout paragraph(nullptr, nullptr);
    return paragraph;
}

// Used for the difference between two states: a left border of 6 now and 4 in the cached state
// moves the copied items by 2.
int32_t LeftBorderOf(const CIfStyleState* state)
{
    return state != nullptr ? state->pieces[CIfStyleState::PieceLeft].destination.Width() : 0;
}

int32_t TopBorderOf(const CIfStyleState* state)
{
    return state != nullptr ? state->pieces[CIfStyleState::PieceTop].destination.Height() : 0;
}

void CopyCachedLayout(CTextBlock& block, const CTextBlock& cached, uint32_t colour, int32_t dx, int32_t dy, bool edit)
{
    block.glyphItems.reserve(cached.glyphItems.size());
    for (const CTextItem* item : cached.glyphItems)
    {
        CTextItem* copy = CTextItem::CloneWithColour(*item, colour);
        copy->MoveBy(dx, dy);
        block.glyphItems.push_back(copy);
    }
    // The lists hold item indices, not pointers, so they fit the copies unchanged as long as the
    // block had no glyph items before.
    block.lines = cached.lines;
    for (CTexture* texture : cached.pictureTextures)
    {
        // The copy holds references of its own, so either block can let go of the textures without
        // regard to the other.
        ++texture->m_refs;
        block.pictureTextures.push_back(texture);
    }
    if (edit)
    {
        // The line words hold counts and text indices, not coordinates, so of the edit data only
        // the top has to move.
        block.textTop = cached.textTop + dy;
        block.lineInfo = cached.lineInfo;
    }
}

// The first paragraph of a window turns on line lists in the middle of its text: the lines laid out before it get
// their lists too, or they would never be drawn.
void ListEarlierLines(CTextBlock& block, const std::vector<int32_t>& lineStarts, size_t switchLine)
{
    // The smallest index in any list marks where listing set in; without lists it stays at the
    // item count.
    auto firstListed = static_cast<int32_t>(block.glyphItems.size());
    for (const std::vector<int32_t>& list : block.lines)
        for (const int32_t item : list)
            firstListed = std::min(firstListed, item);
    std::vector<std::vector<int32_t>> earlier;
    for (size_t j = 0; j <= switchLine && j < lineStarts.size(); ++j)
    {
        const int32_t end = j < switchLine ? lineStarts[j + 1] : firstListed;
        std::vector<int32_t> list;
        for (int32_t item = lineStarts[j]; item < end; ++item)
            list.push_back(item);
        // A line before the switch keeps its list even when empty, so that lists and lines stay in
        // step; the switch line gets one only for items not yet listed.
        if (j < switchLine || !list.empty())
            earlier.push_back(std::move(list));
    }
    block.lines.insert(block.lines.begin(), std::make_move_iterator(earlier.begin()),
                       std::make_move_iterator(earlier.end()));
}

} // namespace

int32_t LayoutTextObjects(CIfWindow& window, CTextBlock& block, CTextBlock* cached)
{
    return LayoutTextObjects(window, block, cached, nullptr);
}

int32_t LayoutTextObjects(CIfWindow& window, CTextBlock& block, CTextBlock* cached, CCaptionLineObserver* observer)
{
    const CWStr* captionPtr = window.GetCaption();
    const CWStr caption = captionPtr != nullptr ? *captionPtr : CWStr();
    const uint32_t format = window.GetCaptionFormat();
    const int32_t key = window.GetVisualState();
    const int32_t paramA = window.GetTextParamA();
    const int32_t paramB = window.GetTextParamB();
    SIfRect client;
    window.GetClientRect(client);
    const CIfStyleSet* set = window.GetStyleSetPtr();
    const CIfStyleState* state = set != nullptr ? set->GetState(key) : nullptr;
    CIfFont* font = GetStateFont(state);
    const uint32_t colour = GetStateColour(state);
    const bool edit = (format & CaptionFormat::EditMode) != 0;
    block.text = caption;
    block.format = format;
    block.paramA = paramA;
    block.paramB = paramB;

    // Returning from here leaves the window's scroll and clip state untouched, unlike a full
    // layout.
    if (cached != nullptr)
    {
        const CIfStyleState* old = set != nullptr ? set->GetState(cached->key) : nullptr;
        CopyCachedLayout(block, *cached, colour, LeftBorderOf(state) - LeftBorderOf(old),
                         TopBorderOf(state) - TopBorderOf(old), edit);
        return 1;
    }

    ++g_captionLayouts;
    SCaptionScratch& scratch = CaptionScratch();
    scratch.tabStops.clear();
    scratch.spans.clear();
    block.lineInfo.clear();
    std::unique_ptr<CIfFont::GlyphBatch> batch;
    if (font != nullptr)
        batch = std::make_unique<CIfFont::GlyphBatch>(*font);
    const uint64_t size = WrapMarkupText(caption.c_str(), format, font, client.Width(), scratch.spans);
    const int32_t textHeight = TextSizeHeight(size);
    const int32_t effectY = FontEffectY(font);
    int32_t y = 0;
    // A nonzero paramB overrides the vertical format: top 10 and paramB 30 give y = -20.
    // Otherwise, bottom alignment at 100 with three lines of 12 and no effect starts at 64, and
    // centring a height of 12 between 10 and 50 with an effect of 2 gives 10 + 26 / 2 = 23.
    if (paramB != 0)
        y = client.top - paramB;
    else if ((format & CaptionFormat::AlignTop) != 0)
        y = client.top + (effectY < 0 ? -effectY : 0);
    else if ((format & CaptionFormat::AlignBottom) != 0)
        y = client.bottom - FontLineHeight(font) * static_cast<int32_t>(scratch.spans.size()) -
            (effectY > 0 ? effectY : 0);
    else
        y = client.top + (client.bottom - std::abs(effectY) - client.top - textHeight) / 2;
    // Taken before the window's text offset is added; the caret row and the hit test count lines
    // from this value.
    if (edit)
        block.textTop = y;
    y += window.m_textOffsetY;
    if (observer != nullptr)
    {
        observer->layoutTop = y;
        observer->OnBeginLayout();
    }

    CParagraphLayout& paragraph = CaptionParagraph();
    paragraph.Attach(&window, &block);
    block.glyphItems.reserve(static_cast<size_t>(caption.GetLength()) + 1);
    if (window.IsTextRevealing() != 0)
        block.lines.reserve(scratch.spans.size());
    STextState text;
    text.font = font;
    text.colour = colour;
    text.tabStops = &scratch.tabStops;
    text.revealSupported = true;
    text.revealClock = static_cast<int32_t>(InterfaceTick());
    const int32_t captionLength = caption.GetLength();
    const bool listedBefore = window.IsTextRevealing() != 0;
    size_t switchLine = scratch.spans.size();
    scratch.lineStarts.clear();
    for (const TextLineSpan& span : scratch.spans)
    {
        scratch.lineStarts.push_back(static_cast<int32_t>(block.glyphItems.size()));
        // Every line ends with the character that broke it; the text's end becomes a blank.
        scratch.line.clear();
        // A span may reach past the text: for the caption "ab", a span of 3 gives a, b and a
        // blank, then the closing zero.
        for (int32_t i = span.start; i < span.start + span.length; ++i)
            scratch.line.push_back(i < captionLength ? caption.c_str()[i] : u' ');
        scratch.line.push_back(0);
        int32_t x = 0;
        if (paramA != 0)
            x = client.left - paramA;
        else if ((format & CaptionFormat::AlignLeft) != 0)
            x = client.left;
        else
        {
            // Right alignment puts the slack before the line and centring halves it: client 0 to
            // 100 with width 40 gives x = 60 or 30.
            x = client.right - span.width;
            if ((format & CaptionFormat::AlignRight) == 0)
                x = client.left + (x - client.left) / 2;
        }
        // Goes in holding the line's start, for LayoutTextLine to replace with the packed line
        // word; outside edit mode it is not passed on.
        uint32_t info = static_cast<uint32_t>(span.start);
        TextLineParams line;
        line.block = &block;
        line.window = &window;
        line.text = scratch.line.data();
        line.format = format;
        line.x = x + window.m_textOffsetX;
        line.y = y;
        line.clip = client;
        line.defaultFont = font;
        line.defaultColour = colour;
        line.lineInfo = edit ? &info : nullptr;
        line.state = &text;
        line.paragraph = &paragraph;
        const int32_t lineTop = y;
        const auto firstItem = static_cast<int32_t>(block.glyphItems.size());
        LayoutTextLine(line);
        if (observer != nullptr)
            observer->OnLineLaidOut(scratch.line.data(), client.left, lineTop, client.right, line.y, firstItem,
                                    static_cast<int32_t>(block.glyphItems.size()) - 1);
        // Revealing can be switched on while a line is laid out. The first line after which it is
        // on is remembered, and the comparison with the span count, which stands for "no switch
        // yet", keeps later lines from replacing it.
        if (!listedBefore && switchLine == scratch.spans.size() && window.IsTextRevealing() != 0)
            switchLine = scratch.lineStarts.size() - 1;
        y = line.y;
        if (edit)
            block.lineInfo.push_back(info);
    }
    if (observer != nullptr)
        observer->layoutBottom = y;
    if (switchLine < scratch.spans.size())
        ListEarlierLines(block, scratch.lineStarts, switchLine);
    // The visible range and scroll belonged to the old lines, so clipping starts afresh.
    window.m_clipDirty = 1;
    window.m_firstVisibleLine = -1;
    window.m_lastVisibleLine = -1;
    window.m_scrollOffset = 0;
    scratch.spans.clear();
    scratch.tabStops.clear();
    // The shared paragraph outlives this call, so it is closed while still attached and then made
    // to forget the window and the block.
    paragraph.Close();
    paragraph.Attach(nullptr, nullptr);
    text.ReleaseRevealSound();
    return 1;
}

int64_t CaptionLayoutCount()
{
    return g_captionLayouts;
}
