/*
 * Turns a talk text with marked answers into a bubble whose answers react to the mouse. ShowText
 * adds the bullets and BuildMarkup makes each answer a paragraph; the layout then reports its
 * lines through OnBeginLayout and OnLineLaidOut, which rebuild m_choices. ChoiceFromPoint tests
 * points against those rectangles, for OnTimer as well, so they have to move whenever the window
 * does. Highlighting changes colours in the cached block and needs no new layout.
 */
#include "ui/hud/CTalkChoiceWindow.h"

#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/Translation.h"
#include "ui/hud/CSpeechBubbleWindow.h"

#include <string>
#include <string_view>

namespace
{

constexpr std::u16string_view ChoiceMark = u"<choice>";
constexpr std::u16string_view ChoiceEndMark = u"<choiceend>";

// A mark cut off by the end of the text simply does not match. The position may equal the text's
// size but not exceed it, or compare throws.
bool StartsAt(const std::u16string& text, size_t at, std::u16string_view mark)
{
    return text.compare(at, mark.size(), mark) == 0;
}

} // namespace

CTalkChoiceWindow::CTalkChoiceWindow()
{
    // Answers sit among the ordinary windows, not above them.
    m_layer = 0;
}

CWStr CTalkChoiceWindow::BuildMarkup(const CWStr& text, int32_t designWidth, int32_t bulletWidth)
{
    const std::u16string copy(text.c_str());
    CWStr markup;
    markup.Format(u"<d=%d>", designWidth);
    // A text that begins with an answer gets its paragraph opening from the loop; plain text
    // before the first mark needs one here.
    if (!StartsAt(copy, 0, ChoiceMark))
        markup += u"<pe,f=0,r=0,i=0>";
    size_t cut = 0;
    for (size_t at = 0; at < copy.size();)
    {
        const bool end = StartsAt(copy, at, ChoiceEndMark);
        if (!end && !StartsAt(copy, at, ChoiceMark))
        {
            ++at;
            continue;
        }
        // cut is where the part not yet copied begins, so this takes the text between the previous
        // mark and this one. The mark itself is skipped and written again behind its new paragraph
        // opening.
        markup += CWStr(copy.substr(cut, at - cut).c_str());
        // Each answer is a line of the layout of its own, so that it gets a rectangle of its own.
        if (at > 0)
            markup += u"<p/>\n";
        if (end)
            markup += u"<pe,f=0,r=0,i=0><choiceend>";
        else
        {
            CWStr open;
            open.Format(u"<pe,f=0,r=%d,i=0><choice>", bulletWidth);
            markup += open;
        }
        at += end ? ChoiceEndMark.size() : ChoiceMark.size();
        cut = at;
    }
    markup += CWStr(copy.substr(cut).c_str());
    markup += u"<p/>";
    return markup;
}

int32_t CTalkChoiceWindow::ShowText(const CWStr& text, int32_t x, int32_t y, int32_t side)
{
    CWStr bullet;
    TranslateToStr(bullet, "translateTalkChoicePoint");
    const CIfStyleSet* bulletLook = ::GetStyleSet(CTextWindow::LeftAboveStyleSet);
    const int32_t bulletWidth = TextSizeWidth(MeasureMarkupText(bullet.c_str(), 0, StyleFont(bulletLook), 0));
    // A line break stays only before an answer; every answer gets its bullet.
    const std::u16string source(text.c_str());
    std::u16string working;
    for (size_t at = 0; at < source.size(); ++at)
    {
        if (source[at] == u'\n' && !StartsAt(source, at + 1, ChoiceMark))
            working += u' ';
        else if (StartsAt(source, at, ChoiceMark))
        {
            working += ChoiceMark;
            working += bullet.c_str();
            // One less than the mark's length, because the loop header adds the last step.
            at += ChoiceMark.size() - 1;
        }
        else
            working += source[at];
    }
    const int32_t design = CSpeechBubbleWindow::BubbleDesignWidth(CWStr(working.c_str()), x, y, side);
    // The line feeds before answers still count while the width is measured above. They become
    // blanks only now, as BuildMarkup puts in breaks of its own.
    const CWStr markup = BuildMarkup(LineFeedsToBlanks(CWStr(working.c_str())), design, bulletWidth);
    CIfStyleSet* look =
        ::GetStyleSet(side == 1 ? CSpeechBubbleWindow::RightBubbleStyleSet : CSpeechBubbleWindow::LeftBubbleStyleSet);
    const auto limit = static_cast<int32_t>(static_cast<float>(design) * InterfaceStyleData().unitX);
    if (CreateAt(markup, look, x, y, side == 1 ? AboveRight : AboveLeft, 1, limit, 0) == 0)
        return 0;
    const CTextBlock* block = GetCachedBlock(0);
    // The first glyph item stands for the whole text: its colour is what OnTimer gives back to an
    // answer that the mouse leaves. Without items the previous value stays.
    if (block != nullptr && !block->glyphItems.empty())
        m_normalColour = block->glyphItems.front()->colour;
    return 1;
}

int32_t CTalkChoiceWindow::ChoiceFromPoint(int32_t x, int32_t y) const
{
    for (size_t i = 0; i < m_choices.size(); ++i)
    {
        const ChoiceRecord& r = m_choices[i];
        // The right and bottom edges are outside, so two rectangles that only touch share no
        // point.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CTalkChoiceWindow::MoveBy(int32_t dx, int32_t dy)
{
    // CreateAt and MoveTo also move the window through this override, so rectangles already
    // recorded follow every such placing.
    for (ChoiceRecord& r : m_choices)
    {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return CPointTextWindow::MoveBy(dx, dy);
}

void CTalkChoiceWindow::OnBeginLayout()
{
    // A new layout has every piece in its normal colour again: no answer is highlighted.
    m_choices.clear();
    m_hovered = -1;
}

void CTalkChoiceWindow::OnLineLaidOut(const char16_t* line, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      int32_t firstItem, int32_t lastItem)
{
    // Only lines with the mark get a record, so an index counts answers and not lines: a plain
    // line followed by two answers gives 0 and 1.
    if (std::u16string_view(line).find(ChoiceMark) == std::u16string_view::npos)
        return;
    m_choices.push_back({left, top, right, bottom, firstItem, lastItem});
}

void CTalkChoiceWindow::Colour(int32_t choice, uint32_t colour)
{
    CTextBlock* block = GetCachedBlock(0);
    // A choice of -1 is an ordinary argument: OnTimer passes it when no answer was, or now is,
    // under the mouse.
    if (block == nullptr || choice < 0 || choice >= static_cast<int32_t>(m_choices.size()))
        return;
    const ChoiceRecord& r = m_choices[static_cast<size_t>(choice)];
    const auto count = static_cast<int32_t>(block->glyphItems.size());
    if (r.firstPiece < 0 || r.lastPiece < r.firstPiece || r.lastPiece >= count)
        return;
    for (int32_t i = r.firstPiece; i <= r.lastPiece; ++i)
        block->glyphItems[static_cast<size_t>(i)]->colour = colour;
}

int32_t CTalkChoiceWindow::OnTimer(uint32_t /*tick*/)
{
    // While the choices are inactive, a highlight already set stays as it is.
    if (m_active == 0)
        return 1;
    const int32_t found = ChoiceFromPoint(GetMouseX(), GetMouseY());
    if (found == m_hovered)
        return 1;
    Colour(m_hovered, m_normalColour);
    Colour(found, HighlightColour);
    m_hovered = found;
    return 1;
}
