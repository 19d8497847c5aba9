/*
 * Manages the scroll bars around a control's content area. A new content range creates, updates,
 * disables or removes the bar of its direction. The two bars share the bottom right corner, so
 * whenever one appears or goes, the other is rebuilt at its new length with its saved state, and
 * the corner piece is made or dropped. The client rectangle is derived from the bars present at
 * that moment, which makes the order of releasing and creating matter. A focus child kept here
 * receives mouse moves and releases, and bar movements come back through OnScroll to the handler
 * of their direction.
 */
#include "core/INTERFACE3/CIfScrollText.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfOwnedScrollBar.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/StyleSetNumbers.h"

namespace
{

// The thickness of a bar whose look has no fixed size.
constexpr int32_t DefaultBarThickness = 16;
constexpr uint32_t BarVisibleStyle = 0x10000000;
constexpr uint32_t BarPixelStyle = 0x80000000;

// Zero and negative sizes both count as no fixed size: FixedOr(0, 16) gives 16, FixedOr(12, 16)
// gives 12.
int32_t FixedOr(int32_t fixed, int32_t fallback)
{
    return fixed > 0 ? fixed : fallback;
}

} // namespace

// The focus child may be one of the bars. That is no double release, because SetFocusChild took a
// separate reference for it.
CIfScrollText::~CIfScrollText()
{
    if (m_pFocusChild != nullptr)
        m_pFocusChild->Release();
    if (m_pCorner != nullptr)
        m_pCorner->Release();
    if (m_pHScroll != nullptr)
        m_pHScroll->Release();
    if (m_pVScroll != nullptr)
        m_pVScroll->Release();
}

CIfScrollBar* CIfScrollText::GetVerticalBar() const
{
    return m_pVScroll;
}

CIfScrollBar* CIfScrollText::GetHorizontalBar() const
{
    return m_pHScroll;
}

void CIfScrollText::GetFrameClient(SIfRect& rect)
{
    CIfWindow::GetClientRect(rect);
}

// Each bar takes its strip by its own edge, so the result follows the bars that exist now. With a
// frame from 0 to 200 and a vertical bar 16 wide, right becomes 184.
void CIfScrollText::GetClientRect(SIfRect& rect)
{
    GetFrameClient(rect);
    if (m_pVScroll != nullptr)
        rect.right = m_pVScroll->GetRect().left;
    if (m_pHScroll != nullptr)
        rect.bottom = m_pHScroll->GetRect().top;
}

void CIfScrollText::GetInnerRect(SIfRect& rect)
{
    CIfScrollText::GetClientRect(rect);
}

// Copies the values out of the bar, so they outlive it when it is released and rebuilt.
CIfScrollText::SBarState CIfScrollText::StateOf(const CIfScrollBar* bar)
{
    SBarState state;
    state.min = bar->GetMin();
    state.max = bar->GetMax();
    state.pos = bar->GetPos();
    state.page = bar->GetPage();
    state.disabled = (bar->GetFlags() & DisabledFlag) != 0 ? 1 : 0;
    return state;
}

// The range must go in before the position, since SetPos refuses a position outside the current
// range. An empty range is left out because it would hide the bar. Both setters run without
// redraw, and the single Update at the end shows the result.
void CIfScrollText::ApplyState(CIfScrollBar* bar, const SBarState& state)
{
    bar->SetPage(state.page);
    if (state.min < state.max)
    {
        bar->SetRange(state.min, state.max, 0);
        bar->SetPos(state.pos, 0);
    }
    if (state.disabled != 0)
        bar->Enable(0);
    bar->Update();
}

// Expects m_pVScroll to be null: GetClientRect would otherwise already stop at the old bar, and
// the new one would land to the left of it. The caller stores the returned bar and owns its
// reference.
CIfOwnedScrollBar* CIfScrollText::MakeVerticalBar(int32_t bottom)
{
    CIfStyleSet* set = PartStyleSetOr(m_styleSet, VerticalBarPart, StyleSets::VerticalScrollBar);
    const int32_t width = FixedOr(set != nullptr ? set->FixedWidth() : 0, DefaultBarThickness);
    SIfRect client;
    GetClientRect(client);
    const SIfRect rect{client.right - width, client.top, client.right, bottom};
    auto* bar = new CIfOwnedScrollBar(this);
    bar->Create(BarVisibleStyle | BarPixelStyle | CIfScrollBar::VerticalStyle, rect, m_parent, -1, set);
    if (m_parent != nullptr)
    {
        // Create was given the dialog as parent, but the bar belongs to this control, so it is
        // taken off the dialog again. The extra reference keeps the bar alive during that
        // handover.
        CRefCountedPtr<CIfOwnedScrollBar> hold(bar);
        m_parent->RemoveControl(bar);
        m_parent->ApplySlideOffset(bar);
    }
    return bar;
}

// Works from the frame rather than the client rectangle, so a bar that still exists does not shift
// it. The part's style set is used only for the height here; Create gets none, as a horizontal bar
// picks its own look.
CIfOwnedScrollBar* CIfScrollText::MakeHorizontalBar(int32_t right)
{
    CIfStyleSet* set = PartStyleSet(m_styleSet, HorizontalBarPart);
    const int32_t height = FixedOr(set != nullptr ? set->FixedHeight() : 0, DefaultBarThickness);
    SIfRect frame;
    GetFrameClient(frame);
    const SIfRect rect{frame.left, frame.bottom - height, right, frame.bottom};
    auto* bar = new CIfOwnedScrollBar(this);
    bar->Create(BarVisibleStyle | BarPixelStyle, rect, m_parent, -1, nullptr);
    if (m_parent != nullptr)
    {
        CRefCountedPtr<CIfOwnedScrollBar> hold(bar);
        m_parent->RemoveControl(bar);
        m_parent->ApplySlideOffset(bar);
    }
    return bar;
}

// The focus child is dropped first if it is this bar, otherwise its reference would keep a removed
// bar receiving mouse input. The caller's pointer is cleared before the release, so nothing
// reached from there finds the old bar.
void CIfScrollText::ReleaseBar(CIfOwnedScrollBar*& bar)
{
    if (bar == nullptr)
        return;
    if (m_pFocusChild == bar)
        DropFocusChild();
    CIfOwnedScrollBar* old = bar;
    bar = nullptr;
    old->Release();
}

void CIfScrollText::ReleaseCorner()
{
    if (m_pCorner == nullptr)
        return;
    CIfWindow* old = m_pCorner;
    m_pCorner = nullptr;
    old->Release();
}

// Does nothing beyond removing the old piece unless both bars exist. The new piece starts at the
// vertical bar's left and the horizontal bar's top. With those at 184 and 84 and both bars 16
// thick, it covers 184,84 to 200,100.
void CIfScrollText::MakeCorner()
{
    ReleaseCorner();
    if (m_pVScroll == nullptr || m_pHScroll == nullptr)
        return;
    CIfStyleSet* set = PartStyleSetOr(m_styleSet, CornerPart, StyleSets::ScrollCorner);
    const SIfRect& vertical = m_pVScroll->GetRect();
    const SIfRect& horizontal = m_pHScroll->GetRect();
    const int32_t width = FixedOr(set != nullptr ? set->FixedWidth() : 0, vertical.Width());
    const int32_t height = FixedOr(set != nullptr ? set->FixedHeight() : 0, horizontal.Height());
    auto* corner = new CIfCompanionWindow(this);
    corner->Create({vertical.left, horizontal.top, vertical.left + width, horizontal.top + height}, set);
    m_pCorner = corner;
    corner->Update();
}

// Runs in two stages: first a missing bar is created if the range is not empty or the bar is
// always shown, then the range is applied to whatever bar exists. The never flag wins over both
// reasons to create one.
int32_t CIfScrollText::SetVerticalRange(int32_t min, int32_t max)
{
    CRefCountedPtr<CIfScrollText> hold(this);
    if (m_pVScroll == nullptr && (min < max || (m_flags & AlwaysVerticalFlag) != 0) &&
        (m_flags & NeverVerticalFlag) == 0)
    {
        SIfRect client;
        GetClientRect(client);
        const CIfStyleSet* horizontalSet = PartStyleSet(m_styleSet, HorizontalBarPart);
        const CIfStyleSet* verticalSet = PartStyleSetOr(m_styleSet, VerticalBarPart, StyleSets::VerticalScrollBar);
        const int32_t barHeight = horizontalSet != nullptr ? horizontalSet->FixedHeight() : 0;
        const int32_t thumbHeight = verticalSet != nullptr ? verticalSet->FixedHeight() : 0;
        // The vertical bar has priority: when too little height is left, the horizontal bar gives
        // way. With a bar height of 16, a client height of 16 removes it, and the new vertical bar
        // then runs to the frame's bottom.
        if (client.Height() <= barHeight || client.Height() < thumbHeight)
        {
            ReleaseBar(m_pHScroll);
            ReleaseCorner();
        }
        SIfRect frame;
        GetFrameClient(frame);
        m_pVScroll = MakeVerticalBar(m_pHScroll != nullptr ? m_pHScroll->GetRect().top : frame.bottom);
        m_pVScroll->SetPage(GetVerticalPage());
        if (m_pHScroll != nullptr)
        {
            // The horizontal bar must now end where the vertical one begins. Its state is read
            // before the release, which may destroy it.
            const SBarState state = StateOf(m_pHScroll);
            ReleaseBar(m_pHScroll);
            m_pHScroll = MakeHorizontalBar(m_pVScroll->GetRect().left);
            ApplyState(m_pHScroll, state);
            MakeCorner();
        }
    }
    if (m_pVScroll == nullptr)
        return 1;
    if (min < max)
    {
        if ((m_pVScroll->GetFlags() & DisabledFlag) != 0)
            m_pVScroll->Enable(1);
        m_pVScroll->SetRange(min, max, 1);
    }
    else if ((m_flags & AlwaysVerticalFlag) != 0)
    {
        // The empty range is not passed on, because SetRange would hide a bar that has to stay
        // visible. The bar keeps its old range and is disabled instead.
        m_pVScroll->SetPos(0, 1);
        m_pVScroll->Enable(0);
    }
    else
    {
        // The vertical bar goes before the horizontal one is rebuilt, which can then reach the
        // frame's right edge. With one bar left, the corner has no place.
        ReleaseBar(m_pVScroll);
        if (m_pHScroll != nullptr)
        {
            SIfRect frame;
            GetFrameClient(frame);
            const SBarState state = StateOf(m_pHScroll);
            ReleaseBar(m_pHScroll);
            m_pHScroll = MakeHorizontalBar(frame.right);
            ApplyState(m_pHScroll, state);
        }
        ReleaseCorner();
    }
    return 1;
}

int32_t CIfScrollText::SetHorizontalRange(int32_t min, int32_t max)
{
    CRefCountedPtr<CIfScrollText> hold(this);
    if (m_pHScroll == nullptr && (min < max || (m_flags & AlwaysHorizontalFlag) != 0) &&
        (m_flags & NeverHorizontalFlag) == 0)
    {
        SIfRect client;
        GetClientRect(client);
        const CIfStyleSet* horizontalSet = PartStyleSet(m_styleSet, HorizontalBarPart);
        const CIfStyleSet* verticalSet = PartStyleSetOr(m_styleSet, VerticalBarPart, StyleSets::VerticalScrollBar);
        const int32_t barHeight = horizontalSet != nullptr ? horizontalSet->FixedHeight() : 0;
        const int32_t thumbHeight =
            m_pVScroll != nullptr && verticalSet != nullptr ? verticalSet->FixedHeight() : 0;
        // Unlike the vertical direction, this one refuses the new bar instead of removing the
        // other. With a bar height of 16 and a fixed height of 20 for the vertical look, 36
        // answers 0 and 37 is enough. Without a vertical bar only the 16 counts.
        if (client.Height() <= barHeight + thumbHeight)
            return 0;
        SIfRect frame;
        GetFrameClient(frame);
        m_pHScroll = MakeHorizontalBar(m_pVScroll != nullptr ? m_pVScroll->GetRect().left : frame.right);
        m_pHScroll->SetPage(GetHorizontalPage());
        if (m_pVScroll != nullptr)
        {
            // The vertical bar is shortened to end at the top of the new horizontal bar, again by
            // saving its state and rebuilding it.
            const SBarState state = StateOf(m_pVScroll);
            ReleaseBar(m_pVScroll);
            m_pVScroll = MakeVerticalBar(m_pHScroll->GetRect().top);
            ApplyState(m_pVScroll, state);
            MakeCorner();
        }
    }
    if (m_pHScroll == nullptr)
        return 1;
    if (min < max)
    {
        if ((m_pHScroll->GetFlags() & DisabledFlag) != 0)
            m_pHScroll->Enable(1);
        m_pHScroll->SetRange(min, max, 1);
    }
    else if ((m_flags & AlwaysHorizontalFlag) != 0)
    {
        m_pHScroll->SetPos(0, 1);
        m_pHScroll->Enable(0);
    }
    else
    {
        ReleaseBar(m_pHScroll);
        if (m_pVScroll != nullptr)
        {
            SIfRect frame;
            GetFrameClient(frame);
            const SBarState state = StateOf(m_pVScroll);
            ReleaseBar(m_pVScroll);
            m_pVScroll = MakeVerticalBar(frame.bottom);
            ApplyState(m_pVScroll, state);
        }
        ReleaseCorner();
    }
    return 1;
}

int32_t CIfScrollText::OnScroll(CIfScrollBar* bar, int32_t pos, int32_t final)
{
    // The null test keeps a null bar from matching a direction that has no bar. A bar that is not
    // one of the two gets 0.
    if (bar != nullptr && bar == m_pVScroll)
        return OnVScroll(pos, final);
    if (bar != nullptr && bar == m_pHScroll)
        return OnHScroll(pos, final);
    return 0;
}

int32_t CIfScrollText::GetBarChildCount() const
{
    return (m_pHScroll != nullptr ? 1 : 0) + (m_pVScroll != nullptr ? 1 : 0) + (m_pCorner != nullptr ? 1 : 0);
}

// Packs the existing parts without gaps, so an index depends on what is present: the vertical bar
// is 1 beside a horizontal bar and 0 alone. The number of parts must agree with GetBarChildCount.
CIfWindow* CIfScrollText::GetChild(int32_t index)
{
    CIfWindow* parts[3] = {};
    int32_t count = 0;
    if (m_pHScroll != nullptr)
        parts[count++] = m_pHScroll;
    if (m_pVScroll != nullptr)
        parts[count++] = m_pVScroll;
    if (m_pCorner != nullptr)
        parts[count++] = m_pCorner;
    return index >= 0 && index < count ? parts[index] : nullptr;
}

// The right and bottom edges lie outside. Nonzero flags also rule out a disabled control. The
// corner is not asked, so a point on it yields the control itself.
CIfWindow* CIfScrollText::ChildFromPoint(int32_t x, int32_t y, uint32_t flags)
{
    if (x < m_rect.left || x >= m_rect.right || y < m_rect.top || y >= m_rect.bottom)
        return nullptr;
    if ((m_flags & HiddenFlag) != 0 || (flags != 0 && (m_flags & DisabledFlag) != 0))
        return nullptr;
    if (m_pVScroll != nullptr)
    {
        if (CIfWindow* found = m_pVScroll->ChildFromPoint(x, y, flags))
            return found;
    }
    if (m_pHScroll != nullptr)
    {
        if (CIfWindow* found = m_pHScroll->ChildFromPoint(x, y, flags))
            return found;
    }
    return this;
}

// The members are cleared before the release, so code reached from it already sees no focus child.
void CIfScrollText::DropFocusChild()
{
    CIfWindow* old = m_pFocusChild;
    m_pFocusChild = nullptr;
    m_focusCaptured = 0;
    if (old != nullptr)
        old->Release();
}

int32_t CIfScrollText::OnFocus(int32_t gained)
{
    CRefCountedPtr<CIfScrollText> hold(this);
    if (m_pFocusChild != nullptr)
    {
        // The child's handler may replace or drop the focus child, so a local reference keeps it
        // alive through the call.
        CRefCountedPtr<CIfWindow> child(m_pFocusChild);
        child->OnFocus(gained);
    }
    if (gained == 0)
        DropFocusChild();
    return 1;
}

CIfWindow* CIfScrollText::GetFocusChild(int32_t& capture)
{
    capture = m_focusCaptured;
    return m_pFocusChild;
}

void CIfScrollText::SetFocusChild(CIfWindow* child, int32_t capture)
{
    CRefCountedPtr<CIfScrollText> hold(this);
    if (child != m_pFocusChild)
    {
        // The new child is referenced before the old one is released, in case the old one held the
        // last other reference to it.
        if (child != nullptr)
            child->AddRef();
        CIfWindow* old = m_pFocusChild;
        m_pFocusChild = child;
        if (old != nullptr)
            old->Release();
    }
    m_focusCaptured = child != nullptr ? capture : 0;
    // The parent records this control, not the inner child, as its focus child. Mouse input then
    // arrives here and is passed on to the inner one.
    if (m_parent != nullptr)
        m_parent->SetFocusChild(this, capture);
}

int32_t CIfScrollText::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    if (m_pFocusChild != nullptr)
    {
        CRefCountedPtr<CIfWindow> child(m_pFocusChild);
        return child->OnMouseMove(x, y, flags);
    }
    return -1;
}

int32_t CIfScrollText::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    if (m_pFocusChild != nullptr)
    {
        CRefCountedPtr<CIfWindow> child(m_pFocusChild);
        return child->OnLButtonUp(x, y, flags);
    }
    return CIfControl::OnLButtonUp(x, y, flags);
}

// Gives up only the focus child; the bars and the corner keep their references until the
// destructor.
void CIfScrollText::Destroy()
{
    DropFocusChild();
    CIfControl::Destroy();
}

void CIfScrollText::Draw(uint32_t flags)
{
    if ((m_flags & HiddenFlag) != 0)
        return;
    CIfWindow::Draw(flags);
}
