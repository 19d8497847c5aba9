/*
 * Shows a position within a range as a filled length of a track. Range and position calls store
 * their numbers, turn them into a fraction and pass it to SetFraction, which makes a new bar
 * window of that length and releases the previous one. Create has to run first, since it measures
 * the track and sets the created state that SetFraction checks.
 */
#include "core/INTERFACE3/CIfProgress.h"

#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/FrameItems.h"
#include "core/INTERFACE3/StyleSetNumbers.h"

#include <algorithm>

namespace
{

bool HasFixedSize(const CIfStyleSet* set)
{
    return set != nullptr && (set->FixedWidth() > 0 || set->FixedHeight() > 0);
}

} // namespace

int32_t CIfProgressBar::Create(const SIfRect& rect, CIfStyleSet* styleSet)
{
    if (!HasFixedSize(styleSet))
        return CIfWindow::Create(rect, styleSet);
    // One stretched picture: the bar has the filled length, not the look's size.
    m_rect = rect;
    m_styleSet = styleSet;
    m_state = CreatedBit | OutOfDateBit;
    ReleaseBlocks();
    return 1;
}

void CIfProgressBar::BuildFrameItems(CTextBlock& block, CTextBlock* keySibling)
{
    if (!HasFixedSize(m_styleSet))
    {
        CIfWindow::BuildFrameItems(block, keySibling);
        return;
    }
    if (m_rect.Width() <= 0 || m_rect.Height() <= 0)
        return;
    // The bar's rectangle already has the filled length, so the source is cut by the same fraction
    // to keep the picture's scale steady. A source 200 wide at fraction 0.25 gives its first 50
    // columns.
    SIfRect source = GetStyleRect(block.key, 0);
    const float fill = std::clamp(m_fraction, 0.0f, 1.0f);
    if (m_horizontal != 0)
        source.right = source.left + static_cast<int32_t>(static_cast<float>(source.Width()) * fill);
    else
        source.bottom = source.top + static_cast<int32_t>(static_cast<float>(source.Height()) * fill);
    AddPieceItem(block.frameItems, m_rect, source, GetStyleTexture(block.key, 0),
                 std::max(GetStyleFrame(block.key, 0), 0), PieceFlags::NoCutX | PieceFlags::NoCutY, 1.0f);
}

CIfProgress::~CIfProgress()
{
    if (m_pBar != nullptr)
        m_pBar->Release();
}

int32_t CIfProgress::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                            CIfStyleSet* styleSet)
{
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(StyleSets::ProgressBar);
    CIfControl::Create(StyleToFlags(style), rect, styleSet, parent, id, StyleToCreateFlags(style));
    if ((m_state & CreatedBit) == 0)
        return 0;
    m_pBarStyle = PartStyleSet(styleSet, 0);
    m_bHorizontal = m_rect.Width() > m_rect.Height() ? 1 : 0;
    if (m_bHorizontal != 0)
    {
        // With a rectangle from 10 to 110 and frames of 4 and 6, the track starts at 14 and is 90
        // long.
        m_nBarStart = m_rect.left + (styleSet != nullptr ? styleSet->FrameLeft() : 0);
        m_nBarLen = std::max(m_rect.right - (styleSet != nullptr ? styleSet->FrameRight() : 0) - m_nBarStart, 0);
    }
    else
    {
        int32_t top = styleSet != nullptr ? styleSet->FrameTop() : 0;
        int32_t bottom = styleSet != nullptr ? styleSet->FrameBottom() : 0;
        const uint32_t* margins = styleSet != nullptr ? FindStyleRecord(styleSet->GetState(0), MarginRecord) : nullptr;
        // The low 16 bits of the word before the record must be at least 2 before both margins are
        // read; otherwise the frame sizes stay in use.
        if (margins != nullptr && (margins[-1] & 0xFFFFu) >= 2)
        {
            const float unitY = InterfaceStyleData().unitY;
            top = static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(margins[0])) * unitY);
            bottom = static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(margins[1])) * unitY);
        }
        m_nBarStart = m_rect.bottom - bottom;
        m_nBarLen = std::max(m_nBarStart - (m_rect.top + top), 0);
    }
    SetFraction(0.0f);
    return 1;
}

float CIfProgress::FillOf(int32_t pos) const
{
    if (m_nMax <= m_nMin)
        return 0.0f;
    // Both differences are taken in 64 bits, because the span from -2000000000 to 2000000000 does
    // not fit in 32.
    const float fill = static_cast<float>(static_cast<int64_t>(pos) - m_nMin) /
                       static_cast<float>(static_cast<int64_t>(m_nMax) - m_nMin);
    return std::clamp(fill, 0.0f, 1.0f);
}

void CIfProgress::SetRange(int32_t min, int32_t max)
{
    m_nMin = min;
    m_nMax = max;
    // The stored position is not clamped, so one outside the new range shows as empty or full and
    // counts again once a range covers it.
    SetFraction(FillOf(m_nPos));
}

void CIfProgress::SetRangeAndPos(int32_t min, int32_t max, int32_t pos)
{
    m_nMin = min;
    m_nMax = max;
    m_nPos = pos;
    SetFraction(FillOf(pos));
}

int32_t CIfProgress::SetPos(int32_t pos)
{
    if (pos == m_nPos)
        return 0;
    m_nPos = pos;
    SetFraction(FillOf(pos));
    return 1;
}

void CIfProgress::SetFraction(float fraction)
{
    if ((m_state & CreatedBit) == 0)
        return;
    // The length is truncated: a track of 90 at 0.5 fills 45, so a horizontal bar starting at 14
    // ends at 59, while a vertical one grows upwards from its bottom edge.
    const int32_t filled = static_cast<int32_t>(fraction * static_cast<float>(m_nBarLen));
    const SIfRect rect = m_bHorizontal != 0 ? SIfRect{m_nBarStart, m_rect.top, m_nBarStart + filled, m_rect.bottom}
                                            : SIfRect{m_rect.left, m_nBarStart - filled, m_rect.right, m_nBarStart};
    auto* bar = new CIfProgressBar(this, m_bHorizontal, fraction);
    bar->Create(rect, m_pBarStyle);
    CIfProgressBar* old = m_pBar;
    m_pBar = bar;
    if (old != nullptr)
        old->Release();
    if ((m_flags & HiddenFlag) == 0)
        bar->Update();
}

CIfWindow* CIfProgress::GetChild(int32_t index)
{
    return index == 0 ? m_pBar : nullptr;
}

void CIfProgress::Draw(uint32_t flags)
{
    if (m_bCustomDraw == 0 || (m_flags & HiddenFlag) != 0 || m_blocks.empty())
    {
        CIfWindow::Draw(flags);
        return;
    }
    if (m_pBar != nullptr)
        m_pBar->Draw(flags & ~0x2u);
    DrawItems(flags);
}

int32_t CIfProgress::OnMoved(int32_t dx, int32_t dy)
{
    // The start is an absolute coordinate along the fill axis, so it must follow the move; the
    // other axis is read from the control's rectangle at the next SetFraction.
    m_nBarStart += m_bHorizontal != 0 ? dx : dy;
    return 0;
}
