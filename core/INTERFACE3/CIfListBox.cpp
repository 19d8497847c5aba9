/*
 * Keeps a scrollable list of text lines with single, multiple, extended or no selection. Text,
 * size and data byte of each line lie in parallel arrays, joined by a selection array in the two
 * multi-selection modes. Only lines in view have windows, rebuilt from the top index whenever the
 * view changes. Edits update the arrays, shift caret and top, settle the scroll bars, lay out if
 * needed and finally move the thumb. Mouse and keyboard input changes selection or top through the
 * same helpers, and the parent dialog hears of it by messages.
 */
#include "core/INTERFACE3/CIfListBox.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListLine.h"
#include "core/INTERFACE3/CIfOwnedScrollBar.h"
#include "core/INTERFACE3/CIfScrollBar.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <string_view>

namespace
{

// Keys (virtual key in the low byte, character in the next).
constexpr uint32_t ListKeyPageUp = 0x21;
constexpr uint32_t ListKeyPageDown = 0x22;
constexpr uint32_t ListKeyUp = 0x26;
constexpr uint32_t ListKeyDown = 0x28;
constexpr char16_t CharEnter = 13;
// A dialog whose flags reach this is sliding and takes no accelerators from its lists.
constexpr uint32_t DialogSlidingFlags = 0x1000000;
// Dialog units a right or middle drag must travel before it scrolls.
constexpr float DragScrollUnits = 5.0f;

// The view points into the string and is good only while that string lives unchanged.
std::u16string_view ViewOf(const CWStr& text)
{
    return {text.c_str(), static_cast<size_t>(text.GetLength())};
}

bool LineEqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// Puts x in the low and y in the high 16 bits: (10, 20) becomes 20 * 65536 + 10 = 1310730.
// Negative coordinates keep their low 16 bits, so the receiver must read each half as signed.
int32_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<int32_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu));
}

} // namespace

CIfListBox::~CIfListBox()
{
    ReleaseLineWindows();
}

int32_t CIfListBox::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                           CIfStyleSet* styleSet)
{
    uint32_t flags = StyleToFlags(style);
    // The first style found wins: no selection before multiple, multiple before extended.
    if ((style & NoSelStyle) != 0)
        flags |= NoSelection;
    else if ((style & MultipleSelStyle) != 0)
        flags |= MultipleSelection;
    else if ((style & ExtendedSelStyle) != 0)
        flags |= ExtendedSelection;
    if ((style & SortStyle) != 0)
        flags |= SortedFlag;
    if ((style & (DisableNoScrollStyle | VScrollStyle)) != 0)
        flags |= AlwaysVerticalFlag;
    if ((style & HScrollStyle) != 0)
        flags |= AlwaysHorizontalFlag;
    if ((style & NeverVerticalStyle) != 0)
        flags |= NeverVerticalFlag;
    if ((style & NeverHorizontalStyle) != 0)
        flags |= NeverHorizontalFlag;
    // This flag works the other way round: it is set when the keyboard style is absent, and
    // OnLButtonUp then leaves the list as the parent's focus child.
    if ((style & WantKeyboardStyle) == 0)
        flags |= KeepFocusFlag;
    // In a list box the border bit switches on tag parsing, both when lines are measured and when
    // they are laid out.
    if ((style & BorderStyle) != 0)
        flags |= MarkupFlag;
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(StyleSets::ListBox);
    CIfControl::Create(flags, rect, styleSet, parent, id, StyleToCreateFlags(style));
    if ((m_state & CreatedBit) == 0)
        return 0;
    // An empty range is requested at once for bars that are to be there without lines; inserting
    // lines later sets the real ranges.
    if ((m_flags & AlwaysVerticalFlag) != 0)
        SetVerticalRange(0, 0);
    if ((m_flags & AlwaysHorizontalFlag) != 0)
        SetHorizontalRange(0, 0);
    return 1;
}

CIfStyleSet* CIfListBox::LineStyleSet() const
{
    return PartStyleSet(m_styleSet, LinePart);
}

CIfFont* CIfListBox::LineFont() const
{
    const CIfStyleSet* set = LineStyleSet();
    return set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
}

CIfListBox::SLineSize CIfListBox::Measure(const CWStr& text) const
{
    // Must follow the same flag as LayoutLines, or the stored sizes would not match what the line
    // windows draw.
    const uint32_t format = (m_flags & MarkupFlag) != 0 ? CaptionFormat::Tags : 0;
    const uint64_t size = MeasureMarkupText(text.c_str(), format, LineFont(), 0);
    // A line is at least one pixel high, so every line takes room.
    return {TextSizeWidth(size), std::max(TextSizeHeight(size), 1)};
}

bool CIfListBox::IsMultiMode() const
{
    const uint32_t mode = GetSelectionMode();
    return mode == MultipleSelection || mode == ExtendedSelection;
}

// Binary search for the place after the last line not greater than the text, so equal lines keep
// their order of insertion. For "a", "b", "b", "c" and the key "b" it tests index 2, then 3, and
// returns 3. The lines must already be sorted; order is by code unit, so capital "B" comes before
// small "a".
int32_t CIfListBox::FindSortedIndex(std::span<const CWStr> lines, const CWStr& text, int64_t* comparisons)
{
    const std::u16string_view key = ViewOf(text);
    size_t low = 0;
    size_t high = lines.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (comparisons != nullptr)
            ++*comparisons;
        if (key < ViewOf(lines[middle]))
            high = middle;
        else
            low = middle + 1;
    }
    return static_cast<int32_t>(low);
}

// Counts from the top index up to and including the first line that passes the lower edge. With
// lines of 20 in a client of 50 the sums are 20, 40 and 60, so it returns 3 and a height of 60.
int32_t CIfListBox::CountVisibleLines(int32_t* height)
{
    SIfRect client;
    GetClientRect(client);
    int32_t sum = 0;
    int32_t count = 0;
    for (int32_t i = std::max(m_nTop, 0); i < GetCount(); ++i)
    {
        sum += m_aSizes[i].height;
        ++count;
        if (sum > client.Height())
            break;
    }
    if (height != nullptr)
        *height = sum;
    return count;
}

bool CIfListBox::AllLinesFit()
{
    SIfRect client;
    GetClientRect(client);
    // Adds up the whole list, not just the part from the top index, in 64 bits so that a long list
    // cannot overflow the sum.
    int64_t sum = 0;
    for (const SLineSize& size : m_aSizes)
    {
        sum += size.height;
        if (sum > client.Height())
            return false;
    }
    return true;
}

// Finds the smallest top index that still shows the last line whole, by adding heights from the
// end. Ten lines of 20 in a client of 50 give 8, since a third line would make 60.
int32_t CIfListBox::LastTop()
{
    SIfRect client;
    GetClientRect(client);
    int32_t top = GetCount();
    int32_t sum = 0;
    while (top > 0 && sum + m_aSizes[top - 1].height <= client.Height())
        sum += m_aSizes[--top].height;
    // If even the last line is taller than the client, the loop never runs and that line becomes
    // the top. An empty list gives 0.
    return std::min(top, std::max(GetCount() - 1, 0));
}

int32_t CIfListBox::ClampTop(int32_t top)
{
    return std::clamp(top, 0, LastTop());
}

// Brings both bars in line with the content and returns 1 if one appeared or went, which tells the
// caller to lay the lines out again.
int32_t CIfListBox::SettleScrollBars()
{
    int32_t changed = 0;
    // A bar that comes or goes can change the client area and with it the need for the other bar,
    // so the check repeats until a pass changes neither. The limit of four passes ends a case that
    // keeps switching.
    for (int32_t pass = 0; pass < 4; ++pass)
    {
        const bool hadVertical = m_pVScroll != nullptr;
        const bool hadHorizontal = m_pHScroll != nullptr;
        // With ten lines of 20, a client of 50 and the top at 0, three lines count as visible and
        // the range ends at 10 - 3 + 1 = 8, the same as LastTop.
        if (!AllLinesFit())
            SetVerticalRange(0, GetCount() - CountVisibleLines(nullptr) + 1);
        else
            SetVerticalRange(0, 0);
        int32_t widest = 0;
        for (const SLineSize& size : m_aSizes)
            widest = std::max(widest, size.width);
        // Read again here, because setting the vertical range may just have changed the client
        // width.
        SIfRect client;
        GetClientRect(client);
        if (widest > client.Width())
            SetHorizontalRange(0, widest - client.Width());
        else
            SetHorizontalRange(0, 0);
        if (m_pVScroll != nullptr)
            m_pVScroll->SetPage(GetVerticalPage());
        if (m_pHScroll != nullptr)
            m_pHScroll->SetPage(GetHorizontalPage());
        if ((m_pVScroll != nullptr) == hadVertical && (m_pHScroll != nullptr) == hadHorizontal)
            break;
        changed = 1;
    }
    return changed;
}

void CIfListBox::SyncVerticalThumb()
{
    if (m_pVScroll == nullptr || (m_pVScroll->GetFlags() & DisabledFlag) != 0)
        return;
    // The upper bound is raised to at least the minimum, since clamp requires ordered bounds.
    const int32_t pos = std::clamp(m_nTop, m_pVScroll->GetMin(), std::max(m_pVScroll->GetMin(), m_pVScroll->GetMax()));
    m_pVScroll->SetPos(pos, 1);
}

void CIfListBox::ReleaseLineWindows()
{
    std::vector<CIfListLine*> windows;
    // The member is emptied before any window is released, so code reached from a release sees no
    // line windows instead of half-released ones.
    windows.swap(m_aLineWnds);
    for (CIfListLine* window : windows)
        window->Release();
}

// Rebuilds the windows of the lines in view. Entry i of the window array belongs to line m_nTop +
// i; GetLineWindow, LineAtPoint and MarkLine rely on that, so a changed top index needs a new
// layout unless lines moved along with it.
void CIfListBox::LayoutLines()
{
    ReleaseLineWindows();
    SIfRect client;
    GetClientRect(client);
    CIfStyleSet* lineSet = LineStyleSet();
    uint32_t common = CIfListLine::NotSelectedFlag;
    if ((m_flags & MarkupFlag) != 0)
        common |= CIfListLine::MarkupFlag;
    if ((m_flags & RightAlignedFlag) != 0)
        common |= CIfListLine::RightAlignedFlag;
    const bool shown = (m_flags & HiddenFlag) == 0;
    int32_t y = client.top;
    for (int32_t i = std::max(m_nTop, 0); i < GetCount() && y < client.bottom; ++i)
    {
        // The last window is cut at the client's lower edge, while y goes on by the full height
        // and so ends the loop.
        const int32_t bottom = std::min(y + m_aSizes[i].height, client.bottom);
        // The line's data byte travels in the same word as the flags, shifted above them.
        auto* window = new CIfListLine(this, m_aLines[i], m_nOffset,
                                       common | static_cast<uint32_t>(m_aData[i]) << CIfListLine::DataShift);
        window->Create({client.left, y, client.right, bottom}, lineSet);
        m_aLineWnds.push_back(window);
        y += m_aSizes[i].height;
    }
    // A second loop, because MarkLine finds a window through the array, which has to be filled
    // first.
    for (int32_t i = 0; i < GetLineWindowCount(); ++i)
    {
        MarkLine(m_nTop + i);
        if (shown)
            m_aLineWnds[i]->Update();
    }
}

CIfListLine* CIfListBox::GetLineWindow(int32_t line) const
{
    const int32_t at = line - m_nTop;
    // Lines scrolled out of view, and the index -1 of a missing caret, give null; callers use this
    // to skip them.
    return at >= 0 && at < GetLineWindowCount() ? m_aLineWnds[at] : nullptr;
}

void CIfListBox::MarkLine(int32_t line)
{
    CIfListLine* window = GetLineWindow(line);
    if (window == nullptr)
        return;
    int32_t selected = 0;
    // Single selection has no array of its own: the caret is the selected line. With no selection
    // at all the mark stays 0.
    if (GetSelectionMode() == SingleSelection)
        selected = line == m_nCaret ? 1 : 0;
    else if (IsMultiMode())
        selected = m_aSelected[line];
    window->SetSelected(selected);
}

// For the two multi-selection modes only, as the array is filled in no other, and with a valid
// index. A line already in the wanted state causes no message.
void CIfListBox::SetLineSelected(int32_t line, int32_t selected, bool notify)
{
    const uint8_t value = selected != 0 ? 1 : 0;
    if (m_aSelected[line] == value)
        return;
    m_aSelected[line] = value;
    MarkLine(line);
    if (notify)
        Notify(IfNotifySelectionChanged, line);
}

int32_t CIfListBox::InsertString(int32_t index, const char16_t* text, int32_t data)
{
    const int32_t count = GetCount();
    if (index < 0 || index > count)
        return -1;
    CRefCountedPtr<CIfListBox> hold(this);
    CWStr line(text != nullptr ? text : u"");
    const SLineSize size = Measure(line);
    // In a sorted list the given index only has to pass the range check; the text decides the real
    // place.
    if ((m_flags & SortedFlag) != 0)
        index = FindSortedIndex(m_aLines, line);
    m_aLines.insert(m_aLines.begin() + index, line);
    m_aSizes.insert(m_aSizes.begin() + index, size);
    m_aData.insert(m_aData.begin() + index, static_cast<uint8_t>(data & 0xFF));
    // This array grows and shrinks with the others only in the multi-selection modes.
    if (IsMultiMode())
        m_aSelected.insert(m_aSelected.begin() + index, 0);
    // The caret stays on its line: at 2, with an insertion at 2, it becomes 3.
    if (m_nCaret >= index)
        ++m_nCaret;
    bool layout = false;
    // An insertion above the view moves the top along, so the existing windows still show the
    // right lines and need no layout. Without a vertical bar the top stays and the visible lines
    // change instead.
    if (m_nTop > index)
    {
        if ((m_flags & NeverVerticalFlag) == 0)
            ++m_nTop;
        else
            layout = true;
    }
    if (index >= m_nTop && index < m_nTop + CountVisibleLines(nullptr))
        layout = true;
    if (SettleScrollBars() != 0)
        layout = true;
    if (layout)
        LayoutLines();
    SyncVerticalThumb();
    return index;
}

int32_t CIfListBox::AddStrings(const std::vector<CWStr>& texts)
{
    // Stops at the first failure; lines added before it remain.
    for (const CWStr& text : texts)
    {
        if (AddString(text.c_str()) < 0)
            return 0;
    }
    return 1;
}

int32_t CIfListBox::AddStringsA(const std::vector<CStr>& texts)
{
    for (const CStr& text : texts)
    {
        if (AddString(text.ToWStr().c_str()) < 0)
            return 0;
    }
    return 1;
}

int32_t CIfListBox::DeleteString(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return 0;
    CRefCountedPtr<CIfListBox> hold(this);
    // Asked before the erasing, while the index still refers to the line that is about to go.
    bool layout = GetLineWindow(index) != nullptr;
    m_aLines.erase(m_aLines.begin() + index);
    m_aSizes.erase(m_aSizes.begin() + index);
    m_aData.erase(m_aData.begin() + index);
    if (IsMultiMode())
        m_aSelected.erase(m_aSelected.begin() + index);
    // Deleting the caret line leaves no caret, while a caret further down moves up with its line.
    if (m_nCaret == index)
        m_nCaret = -1;
    else if (m_nCaret > index)
        --m_nCaret;
    if (m_nTop > index)
        --m_nTop;
    if (SettleScrollBars() != 0)
        layout = true;
    // Fewer lines can leave the top too far down: ten lines of 20 in a client of 50 allow a top of
    // 8, nine only 7.
    const int32_t top = ClampTop(m_nTop);
    if (top != m_nTop)
    {
        m_nTop = top;
        layout = true;
    }
    if (layout)
        LayoutLines();
    SyncVerticalThumb();
    return 1;
}

void CIfListBox::ResetContent()
{
    CRefCountedPtr<CIfListBox> hold(this);
    // The windows go first, so none is left for a line that no longer exists.
    ReleaseLineWindows();
    m_aLines.clear();
    m_aSizes.clear();
    m_aSelected.clear();
    m_aData.clear();
    m_nTop = 0;
    m_nCaret = -1;
    if (m_pVScroll != nullptr)
        SetVerticalRange(0, 0);
    if (m_pHScroll != nullptr)
        SetHorizontalRange(0, 0);
}

int32_t CIfListBox::GetText(int32_t index, CWStr* out) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    // A null target just asks for the length.
    if (out != nullptr)
        *out = m_aLines[index];
    return m_aLines[index].GetLength();
}

int32_t CIfListBox::GetData(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_aData[index] : -1;
}

int32_t CIfListBox::GetSel(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    if (GetSelectionMode() == SingleSelection)
        return index == m_nCaret ? 1 : 0;
    return IsMultiMode() ? m_aSelected[index] : 0;
}

int32_t CIfListBox::FindString(int32_t start, const char16_t* text) const
{
    const int32_t count = GetCount();
    // This also turns away an empty list, since -1 is greater than 0 - 2, so the remainder below
    // never divides by 0.
    if (start < -1 || start > count - 2 || text == nullptr)
        return -1;
    const std::u16string_view key(text);
    // The search begins after the start line and wraps round without trying that line again: with
    // 5 lines and start 2 it visits 3, 4, 0 and 1. Start -1 tries all lines from the first.
    const int32_t tries = start < 0 ? count : count - 1;
    for (int32_t n = 1; n <= tries; ++n)
    {
        const int32_t line = (start + n) % count;
        if (LineEqualsNoCase(ViewOf(m_aLines[line]), key))
            return line;
    }
    return -1;
}

int32_t CIfListBox::SelectString(int32_t start, const char16_t* text)
{
    const int32_t count = GetCount();
    if (GetSelectionMode() == MultipleSelection || start < -1 || start > count - 2 || text == nullptr)
        return -1;
    const std::u16string_view key(text);
    const int32_t tries = start < 0 ? count : count - 1;
    for (int32_t n = 1; n <= tries; ++n)
    {
        const int32_t line = (start + n) % count;
        const std::u16string_view candidate = ViewOf(m_aLines[line]);
        // Here the beginning of a line is enough, unlike in FindString, which wants the whole
        // line. An empty text therefore matches the first line tried.
        if (candidate.size() >= key.size() && LineEqualsNoCase(candidate.substr(0, key.size()), key))
        {
            SetCurSel(line);
            return line;
        }
    }
    return -1;
}

int32_t CIfListBox::SetCurSel(int32_t index)
{
    if (GetSelectionMode() != SingleSelection || index < -1 || index >= GetCount())
        return -1;
    const int32_t previous = m_nCaret;
    // The caret moves before the old line is marked, because MarkLine compares with it. The new
    // line gets its mark through EnsureVisible, and -1 just clears the selection. No message is
    // sent; input handlers do that themselves.
    m_nCaret = index;
    MarkLine(previous);
    if (index >= 0)
        EnsureVisible(index);
    return index;
}

int32_t CIfListBox::SetSel(int32_t index, int32_t select)
{
    if (!IsMultiMode() || index < -1 || index >= GetCount())
        return -1;
    if (index >= 0)
        SetLineSelected(index, select, false);
    else
    {
        // Index -1 stands for every line, again without messages to the parent.
        for (int32_t line = 0; line < GetCount(); ++line)
            SetLineSelected(line, select, false);
    }
    return 1;
}

// Scrolls no further than needed to bring the line into view, and renews the line's mark even when
// nothing moves.
int32_t CIfListBox::EnsureVisible(int32_t index)
{
    const int32_t count = GetCount();
    if (count == 0)
        return 1;
    index = std::clamp(index, 0, count - 1);
    int32_t top = m_nTop;
    if (index < top)
        top = index;
    else
    {
        SIfRect client;
        GetClientRect(client);
        int32_t sum = 0;
        for (int32_t i = top; i <= index; ++i)
            sum += m_aSizes[i].height;
        while (sum > client.Height() && top < index)
            sum -= m_aSizes[top++].height;
    }
    if (top != m_nTop)
    {
        m_nTop = top;
        SyncVerticalThumb();
        LayoutLines();
    }
    else
        MarkLine(index);
    return 1;
}

void CIfListBox::SetTopIndex(int32_t index)
{
    // Takes the index as it comes and tells the parent nothing; ScrollToTop is the way that limits
    // and reports.
    m_nTop = index;
    LayoutLines();
    SyncVerticalThumb();
}

int32_t CIfListBox::ScrollToTop(int32_t index, int32_t)
{
    // 0 means there was nothing to scroll.
    if (index == m_nTop || index >= GetCount() || AllLinesFit())
        return 0;
    CRefCountedPtr<CIfListBox> hold(this);
    const int32_t previous = m_nTop;
    m_nTop = std::max(index, 0);
    // Once the last line comes into view the top goes on until it is whole (and never past that).
    if (m_nTop + CountVisibleLines(nullptr) >= GetCount())
        m_nTop = LastTop();
    LayoutLines();
    SyncVerticalThumb();
    // The limit above can lead back to the old top, and then no message goes out.
    if (m_nTop != previous)
        Notify(IfNotifyPositionSettled, m_nTop);
    return 1;
}

void CIfListBox::SetHorizontalOffset(int32_t pos)
{
    // Kept in the member as well, because LayoutLines hands it to the windows it makes later.
    m_nOffset = pos;
    for (CIfListLine* window : m_aLineWnds)
        window->SetOffset(pos);
    Update();
}

int32_t CIfListBox::OnVScroll(int32_t pos, int32_t final)
{
    return ScrollToTop(pos, final);
}

int32_t CIfListBox::OnHScroll(int32_t pos, int32_t)
{
    SetHorizontalOffset(pos);
    return 1;
}

int32_t CIfListBox::GetVerticalPage()
{
    // Two less than the count, which includes a line cut at the lower edge, so a page step leaves
    // some overlap: 3 visible lines give a page of 1.
    return std::max(CountVisibleLines(nullptr) - 2, 0);
}

int32_t CIfListBox::GetHorizontalPage()
{
    SIfRect client;
    GetClientRect(client);
    return client.Width();
}

int32_t CIfListBox::Notify(int32_t code, int32_t param)
{
    return m_parent != nullptr ? m_parent->SendMessage(code, m_id, param) : 0;
}

// Sizes the box so that its client area is `width` wide and as high as all lines together. Five
// lines of 20 with a frame of 2 above and below give a height of 104.
void CIfListBox::FitToContent(int32_t width)
{
    int32_t height = 0;
    for (const SLineSize& size : m_aSizes)
        height += size.height;
    const int32_t frameWidth = m_styleSet != nullptr ? m_styleSet->FrameLeft() + m_styleSet->FrameRight() : 0;
    const int32_t frameHeight = m_styleSet != nullptr ? m_styleSet->FrameTop() + m_styleSet->FrameBottom() : 0;
    ResetItems({m_rect.left, m_rect.top, m_rect.left + width + frameWidth, m_rect.top + height + frameHeight});
    // Comes after the new rectangle, since the need for bars depends on the new client area.
    SettleScrollBars();
    LayoutLines();
    if ((m_flags & HiddenFlag) == 0)
        Update();
}

CIfWindow* CIfListBox::GetChild(int32_t index)
{
    if (index < 0)
        return nullptr;
    // Line windows take the first indices and the base class's children follow, so the indices of
    // the latter shift with the number of lines in view.
    if (index < GetLineWindowCount())
        return m_aLineWnds[index];
    return CIfScrollText::GetChild(index - GetLineWindowCount());
}

int32_t CIfListBox::LineAtPoint(int32_t x, int32_t y) const
{
    for (int32_t i = GetLineWindowCount(); i-- > 0;)
    {
        const SIfRect& rect = m_aLineWnds[i]->GetRect();
        // Right and lower edges are excluded, so a point on the border of two lines belongs to the
        // lower one.
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
            return m_nTop + i;
    }
    return -1;
}

int32_t CIfListBox::OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    CRefCountedPtr<CIfListBox> hold(this);
    // A child that has the focus gets the click first, and the list's own selection stays as it
    // is.
    if (m_pFocusChild != nullptr)
    {
        CRefCountedPtr<CIfWindow> child(m_pFocusChild);
        return child->OnLButtonDown(x, y, flags);
    }
    SetFocus(1);
    const uint32_t mode = GetSelectionMode();
    if (mode == NoSelection)
        return 1;
    const int32_t line = LineAtPoint(x, y);
    if (line < 0)
        return 1;
    if (mode == SingleSelection)
    {
        if (m_nCaret != line)
            SetCurSel(line);
        // Sent even when the line was selected before, so a repeated click still reaches the
        // parent.
        Notify(IfNotifySelectionChanged, line);
        return 1;
    }
    if (mode == MultipleSelection)
    {
        SetLineSelected(line, m_aSelected[line] == 0 ? 1 : 0, true);
        return 1;
    }
    const bool shift = (flags & ShiftState) != 0;
    const bool control = (flags & ControlState) != 0;
    if (shift && m_nCaret > 0)
    {
        if (line == m_nCaret)
            return 1;
        const int32_t low = std::min(line, m_nCaret);
        const int32_t high = std::max(line, m_nCaret);
        for (int32_t i = low; i <= high; ++i)
        {
            if (i != m_nCaret)
                SetLineSelected(i, 1, true);
        }
        // Without control, everything outside the range is cleared; with it, earlier selections
        // stay.
        if (!control)
        {
            for (int32_t i = 0; i < GetCount(); ++i)
            {
                if ((i < low || i > high) && i != m_nCaret)
                    SetLineSelected(i, 0, true);
            }
        }
        return 1;
    }
    // Toggles one line, leaves the others alone and makes it the start of later ranges.
    if (control)
    {
        const int32_t previous = m_nCaret;
        m_nCaret = line;
        MarkLine(previous);
        SetLineSelected(line, m_aSelected[line] == 0 ? 1 : 0, true);
        return 1;
    }
    // A plain click leaves one line selected. Each line that loses its selection sends its own
    // message before the clicked one does.
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        if (i != line)
            SetLineSelected(i, 0, true);
    }
    m_nCaret = line;
    // SetLineSelected keeps silent about a line that is already selected, so its message is sent
    // directly.
    if (m_aSelected[line] != 0)
        Notify(IfNotifySelectionChanged, line);
    else
        SetLineSelected(line, 1, true);
    return 1;
}

int32_t CIfListBox::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    CRefCountedPtr<CIfListBox> hold(this);
    if (m_pFocusChild != nullptr)
    {
        CRefCountedPtr<CIfWindow> child(m_pFocusChild);
        return child->OnLButtonUp(x, y, flags);
    }
    if (m_parent != nullptr)
    {
        // Both ways pass 0 for the capture; the flag only decides whether the list remains the
        // parent's focus child.
        if ((m_flags & KeepFocusFlag) != 0)
            m_parent->SetFocusChild(this, 0);
        else
            m_parent->SetFocusChild(nullptr, 0);
    }
    return 1;
}

int32_t CIfListBox::OnLButtonDblClk(int32_t x, int32_t y, uint32_t)
{
    // The message carries the packed point, not the line number.
    if (LineAtPoint(x, y) >= 0)
        Notify(IfNotifyLineActivated, PackPoint(x, y));
    return 1;
}

int32_t CIfListBox::TakeButtonCapture()
{
    SetFocus(1);
    return 1;
}

int32_t CIfListBox::OnRButtonDown(int32_t, int32_t, uint32_t)
{
    return TakeButtonCapture();
}

int32_t CIfListBox::OnMButtonDown(int32_t, int32_t, uint32_t)
{
    return TakeButtonCapture();
}

int32_t CIfListBox::ReleaseDrag(int32_t code, int32_t x, int32_t y)
{
    CRefCountedPtr<CIfListBox> hold(this);
    // Read before the flags are cleared, because a drag that scrolled must not also count as a
    // click.
    const bool scrolled = (m_flags & DragScrollingFlag) != 0;
    m_flags &= ~(DragBegunFlag | DragScrollingFlag);
    SetFocus(0);
    if (!scrolled)
        Notify(code, PackPoint(x, y));
    return 1;
}

int32_t CIfListBox::OnRButtonUp(int32_t x, int32_t y, uint32_t)
{
    return ReleaseDrag(IfNotifyRightClicked, x, y);
}

int32_t CIfListBox::OnMButtonUp(int32_t x, int32_t y, uint32_t)
{
    return ReleaseDrag(IfNotifyMiddleClicked, x, y);
}

int32_t CIfListBox::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    // Without the focus or a held right or middle button there is no drag, so a half-begun one is
    // forgotten and the base class takes the move.
    if ((m_flags & HasFocusFlag) == 0 || (flags & (RightButtonState | MiddleButtonState)) == 0)
    {
        m_flags &= ~(DragBegunFlag | DragScrollingFlag);
        return CIfScrollText::OnMouseMove(x, y, flags);
    }
    CRefCountedPtr<CIfListBox> hold(this);
    // The first move only records where the drag starts; scrolling needs a later one.
    if ((m_flags & DragBegunFlag) == 0)
    {
        m_ptDrag[0] = static_cast<int16_t>(x);
        m_ptDrag[1] = static_cast<int16_t>(y);
        m_flags |= DragBegunFlag;
        SetFocus(1);
        return -1;
    }
    // The distance is given in dialog units: with 2 pixels per unit the threshold is 10 pixels.
    const int32_t threshold = static_cast<int32_t>(DragScrollUnits * InterfaceStyleData().unitX);
    const int32_t dx = std::abs(x - m_ptDrag[0]);
    const int32_t dy = std::abs(y - m_ptDrag[1]);
    if ((m_flags & DragScrollingFlag) == 0)
    {
        // Estimates the distance without a square root, as the longer side plus half the shorter:
        // 6 and 8 give 8 + 3 = 11, enough for a threshold of 10.
        if (std::max(dx, dy) + std::min(dx, dy) / 2 < threshold)
            return -1;
        m_flags |= DragScrollingFlag;
    }
    // One line per step, and only for vertical travel; dragging down moves towards the start of
    // the list. Sideways travel scrolls nothing, yet it still keeps the release from counting as a
    // click.
    if (dy >= threshold)
        ScrollToTop(ClampTop(y >= m_ptDrag[1] ? m_nTop - 1 : m_nTop + 1), 1);
    // The pointer stays where the drag began: every report is one step's distance.
    SetMousePosition(m_ptDrag[0], m_ptDrag[1]);
    return 2;
}

int32_t CIfListBox::OnMouseWheel(int32_t, int32_t, int32_t delta, uint32_t)
{
    CRefCountedPtr<CIfListBox> hold(this);
    // Only the sign of delta matters: each wheel report moves the top by one line.
    ScrollToTop(ClampTop(delta > 0 ? m_nTop - 1 : m_nTop + 1), 1);
    return 1;
}

int32_t CIfListBox::OnKeyDown(uint32_t key, uint32_t flags)
{
    CRefCountedPtr<CIfListBox> hold(this);
    const auto character = static_cast<char16_t>((key >> 8) & 0xFFFFu);
    // The parent's accelerators come first, in lower case, and a character they take never reaches
    // the list.
    if (m_parent != nullptr && m_parent->GetDialogState() < DialogSlidingFlags && character != 0)
    {
        const auto lower = static_cast<char16_t>(std::towlower(static_cast<wint_t>(character)));
        if (m_parent->OnAccelerator(lower) != 0)
            return 1;
    }
    // Without a caret there is nowhere to move from, so the key is reported as not handled.
    if (m_nCaret < 0)
        return 0;
    const int32_t previousTop = m_nTop;
    const uint32_t code = key & 0xFFu;
    const int32_t last = GetCount() - 1;
    if (character == CharEnter)
    {
        // Enter sends the middle of the caret line's window, the same kind of packed point as a
        // double click. If that line is out of view, the key goes on below.
        if (CIfListLine* window = GetLineWindow(m_nCaret))
        {
            const SIfRect& rect = window->GetRect();
            Notify(IfNotifyLineActivated, PackPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
            return 1;
        }
    }
    // -1 marks a key that does not move the caret. Page up and page down go straight to the first
    // and last line.
    int32_t target = -1;
    if (code == ListKeyUp)
        target = std::max(m_nCaret - 1, 0);
    else if (code == ListKeyDown)
        target = std::min(m_nCaret + 1, last);
    else if (code == ListKeyPageUp)
        target = 0;
    else if (code == ListKeyPageDown)
        target = last;
    bool handled = false;
    if (target >= 0 && GetSelectionMode() == SingleSelection)
    {
        SetCurSel(target);
        Notify(IfNotifySelectionChanged, m_nCaret);
        handled = true;
    }
    else if (target >= 0 && GetSelectionMode() == ExtendedSelection)
    {
        // With shift, the arrows move the caret and toggle the line they reach, leaving the line
        // they came from as it was. The page keys are left to the base class.
        if ((flags & ShiftState) != 0)
        {
            if (code == ListKeyUp || code == ListKeyDown)
            {
                const int32_t previous = m_nCaret;
                m_nCaret = target;
                MarkLine(previous);
                SetLineSelected(target, m_aSelected[target] == 0 ? 1 : 0, false);
                handled = true;
            }
        }
        else
        {
            // Clears the old caret line only; other selected lines keep their state. These changes
            // send no selection message.
            SetLineSelected(m_nCaret, 0, false);
            m_nCaret = target;
            SetLineSelected(target, 1, false);
            handled = true;
        }
        // Single selection has already scrolled inside SetCurSel, so only this mode needs it here.
        if (handled)
            EnsureVisible(m_nCaret);
    }
    // Compared with the top at the start, so a key press reports scrolling at most once, and only
    // if the view really moved.
    if (m_nTop != previousTop)
        Notify(IfNotifyPositionSettled, m_nTop);
    return handled ? 1 : CIfControl::OnKeyDown(key, flags);
}

int32_t CIfListBox::OnFocus(int32_t gained)
{
    CRefCountedPtr<CIfListBox> hold(this);
    CIfScrollText::OnFocus(gained);
    // Losing the focus also ends a drag, since OnMouseMove accepts one only while this flag is
    // set.
    if (gained != 0)
        m_flags |= HasFocusFlag;
    else
        m_flags &= ~(HasFocusFlag | DragBegunFlag | DragScrollingFlag);
    Update();
    if ((m_flags & HiddenFlag) != 0)
        HideToolTip();
    return 1;
}

void CIfListBox::SetFocusChild(CIfWindow* child, int32_t capture)
{
    CIfScrollText::SetFocusChild(child, capture);
}
