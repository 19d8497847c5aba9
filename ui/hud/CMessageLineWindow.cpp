/*
 * Lays out a text in one of two ways, chosen by whether it holds a paragraph end: as wrapped
 * paragraphs, or as centred text broken beforehand to the width. SetText sizes the window around
 * the centre of m_homeRect, which Create records, and LayoutTextObjects makes the same choice
 * again from m_strText and records the text height. When the pulse is on, Draw recolours the glyph
 * items of the cached block without a new layout.
 */
#include "ui/hud/CMessageLineWindow.h"

#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "ui/CTextWindow.h"
#include "ui/FitTextToWidth.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{

bool HasParagraphEnd(const CWStr& text)
{
    return std::u16string_view(text.c_str()).find(u"<p/>") != std::u16string_view::npos;
}

} // namespace

int32_t CMessageLineWindow::Create(const CWStr& text, uint32_t style, const SIfRect& rect, CIfDialog* parent,
                                   int32_t id, CIfStyleSet* styleSet)
{
    const int32_t created = CIfStatic::Create(text, style, rect, parent, id, styleSet);
    GetClientRect(m_homeRect);
    return created;
}

int32_t CMessageLineWindow::SetText(const CWStr& text)
{
    ResetItems(m_rect);
    int32_t design = 0;
    int32_t width = m_homeRect.Width();
    // The directive counts in design pixels: a width of 400 at a unitX of 1.5 gives 600 screen
    // pixels.
    if (CTextWindow::ReadWidthDirective(text, design))
        width = static_cast<int32_t>(static_cast<float>(design) * InterfaceStyleData().unitX);
    SIfRect client;
    GetClientRect(client);
    if (width != client.Width())
    {
        const int32_t frame = CTextWindow::FrameWidth(m_styleSet);
        // The centre comes from the home rectangle and not from the current one, so repeated
        // changes of width do not make the window drift. With a home from 100 to 700, a frame of
        // 20 and a width of 400, left is 400 - 10 - 200 = 190 and right is 610.
        const int32_t left = (m_homeRect.left + m_homeRect.right) / 2 - frame / 2 - width / 2;
        ResetItems({left, m_rect.top, left + frame + width, m_rect.bottom});
    }
    if (HasParagraphEnd(text))
    {
        ModifyFlags(WrapFlag, 1);
        ModifyFlags(CentreFlag, 0);
        return CIfStatic::SetText(text);
    }
    ModifyFlags(CentreFlag, 1);
    ModifyFlags(WrapFlag, 0);
    CWStr wrapped(text);
    FitTextToWidth(wrapped, width, m_styleSet, -1, 1);
    return CIfStatic::SetText(wrapped);
}

void CMessageLineWindow::LayoutTextObjects(CTextBlock& block, CTextBlock* textSibling)
{
    if (HasParagraphEnd(m_strText))
    {
        ::LayoutTextObjects(*this, block, textSibling, this);
        // A layout with a sibling leaves the height of the previous layout in place.
        if (textSibling == nullptr)
            m_textHeight = CTextWindow::LaidOutHeight(block, m_strText, layoutTop, layoutBottom);
        return;
    }
    const CIfStyleState* state = m_styleSet != nullptr ? m_styleSet->GetState(0) : nullptr;
    m_textHeight = TextSizeHeight(MeasureMarkupText(m_strText.c_str(), GetCaptionFormat(), GetStateFont(state), 0));
    CIfStatic::LayoutTextObjects(block, textSibling);
}

uint32_t CMessageLineWindow::PulseColour(int32_t count)
{
    // Single precision, as the colour has always been worked out.
    const float angle = static_cast<float>(count % PulseSteps) * 2.0f * 3.1415925f * 0.033333335f;
    // The sine moves level between 255 and 191. At count 0 it is 223 (255 - 31.875, cut), and the
    // factor 0x101 copies it into green and blue, which gives 0xFFFFDFDF.
    const auto level = static_cast<uint32_t>(255.0f - (std::sin(angle) + 1.0f) * 31.875f);
    return 0xFFFF0000u + level * 0x101u;
}

void CMessageLineWindow::Draw(uint32_t flags)
{
    if (m_pulse != 0)
    {
        // The count advances at most once per interface tick however often the window is drawn,
        // and a pause holds the colour where it is.
        if (IsGamePaused() == 0 && InterfaceTick() != m_pulseTick)
        {
            m_pulseTick = InterfaceTick();
            ++m_pulseCount;
        }
        const uint32_t colour = PulseColour(m_pulseCount);
        if (CTextBlock* block = GetCachedBlock(0))
            for (CTextItem* item : block->glyphItems)
                item->colour = colour;
    }
    CIfStatic::Draw(flags);
}
