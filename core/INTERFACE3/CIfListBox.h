#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfScrollText.h"

#include <cstdint>
#include <span>
#include <vector>

class CIfFont;
class CIfListLine;

// Notification codes of the list box (sent with its id), besides the scroll position (277, the new top line).
enum : int32_t
{
    IfNotifySelectionChanged = 17, // a line's selection changed (the line index)
    IfNotifyLineActivated = 515,   // double click on a line, or Enter on the caret line ((y << 16) | x)
    IfNotifyRightClicked = 517,    // right button released without a drag ((y << 16) | x)
    IfNotifyMiddleClicked = 520,   // middle button released without a drag ((y << 16) | x)
};

// A list of marked-up text lines with four selection modes (single, none, multiple, extended), optional sorting,
// keys, wheel and drag scrolling. Every line keeps its text, measured size, data byte and (multiple and extended
// modes) selected flag; only the visible lines have windows.
class CIfListBox : public CIfScrollText
{
public:
    // Flag bits.
    inline static constexpr uint32_t SelectionMask = 0x300000;
    inline static constexpr uint32_t SingleSelection = 0;
    inline static constexpr uint32_t NoSelection = 0x100000;
    inline static constexpr uint32_t MultipleSelection = 0x200000;
    inline static constexpr uint32_t ExtendedSelection = 0x300000;
    inline static constexpr uint32_t SortedFlag = 0x400000;
    inline static constexpr uint32_t DragBegunFlag = 0x800000;
    inline static constexpr uint32_t DragScrollingFlag = 0x01000000;
    inline static constexpr uint32_t KeepFocusFlag = 0x02000000;
    inline static constexpr uint32_t MarkupFlag = 0x04000000;
    inline static constexpr uint32_t RightAlignedFlag = 0x08000000;
    inline static constexpr uint32_t HasFocusFlag = 0x2;
    // Template style bits.
    inline static constexpr uint32_t SortStyle = 0x2;             // LBS_SORT
    inline static constexpr uint32_t MultipleSelStyle = 0x8;      // LBS_MULTIPLESEL
    inline static constexpr uint32_t NeverVerticalStyle = 0x10;
    inline static constexpr uint32_t NeverHorizontalStyle = 0x20;
    inline static constexpr uint32_t WantKeyboardStyle = 0x400;   // LBS_WANTKEYBOARDINPUT
    inline static constexpr uint32_t ExtendedSelStyle = 0x800;    // LBS_EXTENDEDSEL
    inline static constexpr uint32_t DisableNoScrollStyle = 0x1000; // LBS_DISABLENOSCROLL
    inline static constexpr uint32_t NoSelStyle = 0x4000;         // LBS_NOSEL
    inline static constexpr uint32_t HScrollStyle = 0x100000;     // WS_HSCROLL
    inline static constexpr uint32_t VScrollStyle = 0x200000;     // WS_VSCROLL
    inline static constexpr uint32_t BorderStyle = 0x800000;      // WS_BORDER
    // Entry of the part list of the list's look that draws the lines.
    inline static constexpr int32_t LinePart = 3;
    // Mouse and key state bits.
    inline static constexpr uint32_t ShiftState = 0x4;
    inline static constexpr uint32_t ControlState = 0x8;
    inline static constexpr uint32_t RightButtonState = 0x2;
    inline static constexpr uint32_t MiddleButtonState = 0x10;

    struct SLineSize
    {
        int32_t width = 0;
        int32_t height = 0;
    };

    CIfListBox() = default;
    ~CIfListBox() override;

    // 1, or 0 when the control cannot be created.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    using CIfScrollText::Create;

    // Inserts a line (index = count appends; a sorted list finds its own place); its index, or -1 for an index
    // outside 0..count. Only the low byte of data is kept.
    int32_t InsertString(int32_t index, const char16_t* text, int32_t data = 0);
    // Appends a line (InsertString at the line count): the lists, the combo boxes' lists and their fillers use it.
    int32_t AddString(const char16_t* text, int32_t data = 0) { return InsertString(GetCount(), text, data); }
    int32_t AddStrings(const std::vector<CWStr>& texts);
    int32_t AddStringsA(const std::vector<CStr>& texts);
    // 0 for an index outside 0..count-1.
    int32_t DeleteString(int32_t index);
    void ResetContent();
    // The line's text and its length; -1 for a bad index.
    int32_t GetText(int32_t index, CWStr* out) const;
    using CIfScrollText::GetText;
    int32_t GetCount() const { return static_cast<int32_t>(m_aLines.size()); }
    int32_t GetData(int32_t index) const;
    // The first line after start (-1: every line) whose text equals `text` ignoring case, wrapping round; -1.
    int32_t FindString(int32_t start, const char16_t* text) const;
    // The same for a line that begins with `text`; the line found is selected. -1 in the multiple mode.
    int32_t SelectString(int32_t start, const char16_t* text);
    // Single mode: the selection (-1 none), made visible; -1 in other modes or for a bad index.
    virtual int32_t SetCurSel(int32_t index);
    int32_t GetCurSel() const { return m_nCaret; }
    int32_t GetCaret() const { return m_nCaret; }
    // Multiple and extended modes: selects or deselects a line (-1: every line); 1, or -1.
    int32_t SetSel(int32_t index, int32_t select);
    int32_t GetSel(int32_t index) const;
    int32_t EnsureVisible(int32_t index);
    void SetTopIndex(int32_t index);
    int32_t GetTopIndex() const { return m_nTop; }
    // Scrolls the top line to `index` (not past the last full page); 277 when the top changed. 0 when nothing
    // moved.
    int32_t ScrollToTop(int32_t index, int32_t final);
    void SetHorizontalOffset(int32_t pos);
    int32_t GetHorizontalOffset() const { return m_nOffset; }
    // The lines from the top that the client area shows (a partly visible last line counted) and their height.
    int32_t CountVisibleLines(int32_t* height);
    // Sends a code with the list's id to the dialog that holds it.
    virtual int32_t Notify(int32_t code, int32_t param);
    // Sizes the list to a client width and to the height of all its lines.
    void FitToContent(int32_t width);

    // The window of a line while it is visible, else null.
    CIfListLine* GetLineWindow(int32_t line) const;
    int32_t GetLineWindowCount() const { return static_cast<int32_t>(m_aLineWnds.size()); }
    uint32_t GetSelectionMode() const { return m_flags & SelectionMask; }

    // Where a text goes in lines sorted by plain comparison of their 16-bit characters: after every line that
    // does not compare greater, so equal texts keep their order. Counts its comparisons when asked.
    static int32_t FindSortedIndex(std::span<const CWStr> lines, const CWStr& text, int64_t* comparisons = nullptr);

    CIfWindow* GetChild(int32_t index) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnFocus(int32_t gained) override;
    void SetFocusChild(CIfWindow* child, int32_t capture) override;
    int32_t OnHScroll(int32_t pos, int32_t final) override;
    int32_t OnVScroll(int32_t pos, int32_t final) override;
    int32_t GetVerticalPage() override;
    int32_t GetHorizontalPage() override;

private:
    CIfStyleSet* LineStyleSet() const;
    CIfFont* LineFont() const;
    SLineSize Measure(const CWStr& text) const;
    bool IsMultiMode() const;
    // The smallest top that shows the last line whole.
    int32_t LastTop();
    // Whether every line fits in the client area.
    bool AllLinesFit();
    // Gives the bars the content's ranges, making or removing them, until both are settled; 1 when a bar came or
    // went.
    int32_t SettleScrollBars();
    void SyncVerticalThumb();
    // Throws every line window away and makes one per visible line.
    void LayoutLines();
    void ReleaseLineWindows();
    // The line whose window holds a point (searched from the bottom), or -1.
    int32_t LineAtPoint(int32_t x, int32_t y) const;
    void MarkLine(int32_t line);
    void SetLineSelected(int32_t line, int32_t selected, bool notify);
    int32_t ClampTop(int32_t top);
    int32_t ReleaseDrag(int32_t code, int32_t x, int32_t y);
    int32_t TakeButtonCapture();

    std::vector<CWStr> m_aLines;
    std::vector<SLineSize> m_aSizes;
    std::vector<uint8_t> m_aSelected;
    std::vector<uint8_t> m_aData;
    int32_t m_nCaret = -1;
    std::vector<CIfListLine*> m_aLineWnds;
    int32_t m_nTop = 0;
    int16_t m_ptDrag[2] = {0, 0};
    int32_t m_nOffset = 0;
};
