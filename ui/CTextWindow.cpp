#include "ui/CTextWindow.h"

#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"

CIfFont* CTextWindow::MeasureFont() const
{
    if (m_font != nullptr)
        return m_font;
    const CIfStyleState* state = m_styleSet != nullptr ? m_styleSet->GetState(0) : nullptr;
    const std::vector<CIfFont*>& fonts = InterfaceStyleData().fonts;
    const int32_t index = state != nullptr ? state->GetFont() : -1;
    return index >= 0 && static_cast<size_t>(index) < fonts.size() ? fonts[index] : nullptr;
}

SIfRect CTextWindow::SizedRect(int32_t left, int32_t top)
{
    const uint64_t size = MeasureMarkupText(m_text.c_str(), GetCaptionFormat(), MeasureFont(), 0);
    int32_t width = TextSizeWidth(size) + m_margins.left + m_margins.right;
    int32_t height = TextSizeHeight(size) + m_margins.top + m_margins.bottom;
    if (m_styleSet != nullptr)
    {
        width += m_styleSet->FrameLeft() + m_styleSet->FrameRight();
        height += m_styleSet->FrameTop() + m_styleSet->FrameBottom();
    }
    return {left, top, left + width, top + height};
}

int32_t CTextWindow::CreateText(const CWStr& text, const SIfRect& rect, int32_t /*a*/, TextCallback callback,
                                int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    m_text = text;
    m_callback = callback;
    CIfStyleSet* set = ::GetStyleSet(TooltipStyleSet);
    m_styleSet = set;
    const SIfRect placed = rect.Width() > 0 && rect.Height() > 0 ? rect : SizedRect(rect.left, rect.top);
    if (CIfWindow::Create(placed, set) == 0 && CIfWindow::Create(placed, nullptr) == 0)
        return 0;
    m_flags |= OpenFlag | HiddenFlag;
    CIfDesktop::AddWindowAtTop(this);
    Update();
    return 1;
}

int32_t CTextWindow::Create(const CWStr& text, CIfControl* anchor, uint32_t flags, CIfFont* font, const SIfRect* rect,
                            int32_t, int32_t, int32_t)
{
    m_font = font;
    ModifyFlags(TagsFlag, (flags & MarkupFlag) != 0 ? 1 : 0);
    ModifyFlags(CentreFlag | RightFlag, 0);
    const SIfRect area = rect != nullptr ? *rect : anchor != nullptr ? anchor->GetRect() : SIfRect{};
    if (CreateText(text, SIfRect{area.left, area.top, area.left, area.top}, -1, nullptr, 0, 0, 0, 0, 0, 0) == 0)
        return 0;
    SetHoverArea(area);
    SetOwner(anchor);
    Enable(1);
    if (anchor != nullptr)
        anchor->SetToolTip(this);
    return 1;
}

void CTextWindow::SetText(const CWStr& text)
{
    m_text = text;
    if ((m_state & CreatedBit) == 0)
        return;
    ResetItems(SizedRect(m_rect.left, m_rect.top));
    Update();
}

void CTextWindow::SetMargins(const SIfRect& margins)
{
    m_margins = margins;
    SetText(CWStr(m_text));
}

void CTextWindow::GetClientRect(SIfRect& rect)
{
    CIfWindow::GetClientRect(rect);
    rect.left += m_margins.left;
    rect.top += m_margins.top;
    rect.right -= m_margins.right;
    rect.bottom -= m_margins.bottom;
}
