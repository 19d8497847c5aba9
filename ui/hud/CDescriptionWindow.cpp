/*
 * Drives a hover window from a timer. Create stores two texts and lays out the short one, and
 * OnTimer then feeds the hover state machine, which says when the window is due. While the window
 * is hidden, OnTimer picks the text for the current help mode and shows it; while it is visible,
 * OnTimer only swaps the short text for the extended one.
 */
#include "ui/hud/CDescriptionWindow.h"

#include "app/state/CGame.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "players/CLocalPlayer.h"
#include "players/ObjectDescriptions.h"

bool CDescriptionWindow::InHelpMode()
{
    const CLocalPlayer* controller = CGame::GetLocalController();
    return controller != nullptr && controller->GetHelpMode() != 0;
}

int32_t CDescriptionWindow::Create(const char16_t* shortText, const char16_t* extendedText, int32_t data,
                                   CIfWindow* owner, uint32_t flags, CIfStyleSet* styleSet, const SPoint* position)
{
    m_shortText = CWStr(shortText != nullptr ? shortText : u"");
    m_extendedText = CWStr(extendedText != nullptr ? extendedText : u"");
    MoveParagraphEndToEnd(m_shortText);
    MoveParagraphEndToEnd(m_extendedText);
    m_hasData = data;
    m_showingExtended = 0;
    m_shownFrame = -1;
    const SIfRect hover = owner != nullptr ? owner->GetRect() : SIfRect{};
    const int32_t created = CreateText(m_shortText, hover, 0, flags, styleSet, position, owner, -1, 0, -1);
    if (created != 0 && m_fixedWidth != 0)
        SetText(m_shortText);
    if (styleSet != nullptr)
        m_placement = LeftAbove;
    return created;
}

void CDescriptionWindow::ShowTextOf(int32_t extended)
{
    m_showingExtended = extended;
    SetText(extended != 0 ? m_extendedText : m_shortText);
}

int32_t CDescriptionWindow::OnTimer(uint32_t tick)
{
    if ((m_flags & DisabledFlag) != 0)
        return 1;
    const int32_t x = GetMouseX();
    const int32_t y = GetMouseY();
    bool hovered = false;
    if (m_owner != nullptr)
    {
        // The window follows a moving owner.
        m_hoverArea = m_owner->GetRect();
        hovered = !HoverSuppressed() && PointerOver(x, y);
    }
    const bool help = hovered && InHelpMode();
    // Help mode drops the wait altogether. Otherwise a window with data waits 40 steps longer, so
    // an m_delay of 10 becomes 50.
    const int32_t delay = help ? 0 : m_delay + (m_hasData != 0 ? DataDelay : 0);
    const HoverStep step = StepHover(hovered, x, y, tick, delay);
    if (step == HoverStep::Hidden)
        m_shownFrame = -1;
    if (step != HoverStep::Due)
        return 1;
    // A hidden window gets its text before ShowAt, so that it is placed with the text it will
    // show. A visible one shown at tick 100 changes to the extended text at tick 141, the first
    // for which 100 + 40 < tick holds.
    if ((m_flags & HiddenFlag) != 0)
    {
        if (help && !m_extendedText.IsEmpty() && m_showingExtended == 0)
            ShowTextOf(1);
        else if (!help && m_showingExtended != 0)
            ShowTextOf(0);
        m_shownFrame = tick;
        ShowAt(x, y);
    }
    else if (m_showingExtended == 0 && !m_extendedText.IsEmpty() &&
             (m_shownFrame + ExtendedDelay < static_cast<int64_t>(tick) || help))
        ShowTextOf(1);
    return 1;
}
