/*
 * Places the caret and selection highlights on an edit caption and maps a screen point back to a
 * character. It relies on a finished edit-mode layout, which left the line words, the text top and
 * the glyph items in the block. LineRange unpacks a line word for both directions, and both count
 * on one glyph item per character within a line, so that an item's offset in its line equals the
 * character's offset.
 */
#include "core/INTERFACE3/CaretItems.h"

#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/FrameItems.h"
#include "core/INTERFACE3/TextMeasure.h"

#include <algorithm>

namespace
{

constexpr uint32_t LineCountMask = 0x3FF;
constexpr uint32_t LineUncutBit = 0x40000000u;
constexpr uint32_t LineEmptyBit = 0x80000000u;
// The caret blinks half a second on, half a second off.
constexpr int32_t CaretBlinkPeriod = 10;

struct SLineRange
{
    int32_t firstItem = 0;
    int32_t lastItem = -1;
    int32_t firstChar = 0;
    int32_t lastChar = 0;
};

SLineRange LineRange(const CTextBlock& block, size_t line)
{
    const uint32_t word = block.lineInfo[line];
    SLineRange range;
    range.firstItem = line == 0 ? 0 : static_cast<int32_t>(block.lineInfo[line - 1] & LineCountMask);
    range.lastItem = static_cast<int32_t>(word & LineCountMask) - 1;
    range.firstChar = static_cast<int32_t>((word >> 10) & LineCountMask);
    range.lastChar = static_cast<int32_t>((word >> 20) & LineCountMask);
    return range;
}

const CTextItem* ItemAt(const CTextBlock& block, int32_t index)
{
    // Null for an index outside the block lets the callers skip a caret or highlight that has no
    // item.
    return index >= 0 && static_cast<size_t>(index) < block.glyphItems.size() ? block.glyphItems[index] : nullptr;
}

int32_t BorderLeft(const CIfStyleState* state)
{
    return state != nullptr ? state->pieces[CIfStyleState::PieceLeft].destination.Width() : 0;
}

int32_t BorderTop(const CIfStyleState* state)
{
    return state != nullptr ? state->pieces[CIfStyleState::PieceTop].destination.Height() : 0;
}

// The highlight piece: frame piece 0 of state 0 of the style set that record 1 of the window's normal state names.
const SIfStylePiece* SelectionPiece(const CIfStyleSet* set)
{
    const uint32_t* record = FindStyleRecord(set != nullptr ? set->GetState(0) : nullptr, 1);
    // The low half of the word before the data must be nonzero before record[0] is read.
    if (record == nullptr || (record[-1] & 0xFFFFu) == 0)
        return nullptr;
    const CIfStyleSet* marks = GetStyleSet(static_cast<int32_t>(record[0]));
    const CIfStyleState* state = marks != nullptr ? marks->GetState(0) : nullptr;
    if (state == nullptr || state->pieces[0].source.Width() == 0 || state->pieces[0].source.Height() == 0)
        return nullptr;
    return &state->pieces[0];
}

} // namespace

int32_t BuildCaretItems(CIfWindow& window, CTextBlock& block, CTextBlock* cached)
{
    const int32_t word = window.GetCaretInfo();
    const CIfStyleSet* set = window.GetStyleSetPtr();
    const CIfStyleState* state = set != nullptr ? set->GetState(block.key) : nullptr;
    // With the same caret word the marks sit on the same characters and just the borders differ.
    // The clones keep their colour, unlike copied glyphs, which take the new state's.
    if (cached != nullptr && cached->caret == word)
    {
        const CIfStyleState* old = set != nullptr ? set->GetState(cached->key) : nullptr;
        const int32_t dx = BorderLeft(state) - BorderLeft(old);
        const int32_t dy = BorderTop(state) - BorderTop(old);
        block.ClearCaretItems();
        for (const CTextItem* mark : cached->markItems)
        {
            CTextItem* copy = CTextItem::Clone(*mark);
            copy->MoveBy(dx, dy);
            block.markItems.push_back(copy);
        }
        if (cached->caretItem != nullptr)
        {
            block.caretItem = CTextItem::Clone(*cached->caretItem);
            block.caretItem->MoveBy(dx, dy);
        }
        block.caret = word;
        return 1;
    }
    // The old items go first; the loop below takes a null caretItem as "not yet placed".
    block.ClearCaretItems();
    block.caret = word;
    const uint32_t colour = GetStateColour(state);
    CIfFont* font = GetStateFont(state);
    const int32_t caret = word & 0x3FF;
    const int32_t selectionStart = (word >> 10) & 0x3FF;
    const int32_t selectionEnd = (word >> 20) & 0x3FF;
    // A selection needs both ends; with either missing no highlight piece is looked up and the
    // loop places the caret alone.
    const bool selection = selectionStart != CaretWord::None && selectionEnd != CaretWord::None;
    const SIfStylePiece* piece = selection ? SelectionPiece(set) : nullptr;
    SIfRect client;
    window.GetClientRect(client);
    const int32_t lineHeight = FontLineHeight(font);
    for (size_t j = 0; j < block.lineInfo.size(); ++j)
    {
        // The character fields of an empty line hold something else, so it is skipped before
        // unpacking.
        if ((block.lineInfo[j] & LineEmptyBit) != 0)
            continue;
        const SLineRange line = LineRange(block, j);
        const bool uncut = (block.lineInfo[j] & LineUncutBit) != 0;
        // A caret at the start of a line is placed there only when the first character is uncut at
        // its left; the null test keeps a single caret even if two lines match.
        if (caret != CaretWord::None && block.caretItem == nullptr && font != nullptr &&
            ((caret > line.firstChar && caret <= line.lastChar) || (caret == line.firstChar && uncut)))
        {
            if (const CTextItem* at = ItemAt(block, line.firstItem + caret - line.firstChar))
            {
                const int32_t effectX = FontEffectX(font);
                const int32_t x = at->rect.left + (effectX < 0 ? -effectX : 0);
                // Rows are counted from the text top, as in TextIndexFromPoint, not read from the
                // item.
                const int32_t y = block.textTop + static_cast<int32_t>(j) * lineHeight;
                block.caretItem = font->MakeGlyphItem(1, x, y, client, colour, CaretBlinkPeriod, true, false);
            }
        }
        if (piece == nullptr || selectionEnd < selectionStart || selectionStart > line.lastChar ||
            selectionEnd < line.firstChar)
            continue;
        // The selection is cut to the line. For characters 6 to 10 in items 5 to 9, a selection
        // from 8 to 20 gives items 7 and 9.
        const int32_t startIndex =
            selectionStart <= line.firstChar ? line.firstItem : line.firstItem + selectionStart - line.firstChar;
        const int32_t endIndex =
            selectionEnd > line.lastChar ? line.lastItem : line.firstItem + selectionEnd - line.firstChar;
        const CTextItem* from = ItemAt(block, startIndex);
        const CTextItem* to = ItemAt(block, endIndex);
        if (from == nullptr || to == nullptr || from->rect.top == from->rect.bottom)
            continue;
        // The right edge is the left edge of the end item, so that item itself stays unmarked: the
        // selection's end is exclusive.
        const SIfRect highlight{from->rect.left, from->rect.top, to->rect.left, from->rect.bottom};
        AddPieceItem(block.markItems, highlight, piece->source, StyleTextureOf(piece->texture),
                     piece->texture >= 0 ? piece->texture >> 8 : 0, 0, 1.0f);
    }
    return 1;
}

int32_t TextIndexFromPoint(CIfWindow& window, int32_t x, int32_t y)
{
    const CTextBlock* block = window.GetCachedBlock(0);
    const int32_t key = window.GetVisualState();
    if (block == nullptr || block->lineInfo.empty() || key < 0)
        return -1;
    const SIfRect& rect = window.GetRect();
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
        return -1;
    const CIfStyleSet* set = window.GetStyleSetPtr();
    const int32_t lineHeight = FontLineHeight(GetStateFont(set != nullptr ? set->GetState(key) : nullptr));
    if (lineHeight <= 0 || y < block->textTop)
        return -1;
    const auto line = static_cast<size_t>((y - block->textTop) / lineHeight);
    if (line >= block->lineInfo.size() || (block->lineInfo[line] & LineEmptyBit) != 0)
        return -1;
    const SLineRange range = LineRange(*block, line);
    const CTextItem* first = ItemAt(*block, range.firstItem);
    if (first == nullptr || x < first->rect.left)
        return range.firstChar;
    // The item's place in the line gives the character: item 7 in a line with first item 5 and
    // first character 6 is character 8.
    for (int32_t i = range.firstItem; i <= range.lastItem; ++i)
    {
        const CTextItem* item = ItemAt(*block, i);
        if (item != nullptr && item->rect.left <= x && x < item->rect.right)
            return range.firstChar + (i - range.firstItem);
    }
    // Right of the line, or in a gap between items, the character of the line's last item is
    // taken.
    return range.firstChar + (range.lastItem - range.firstItem);
}
