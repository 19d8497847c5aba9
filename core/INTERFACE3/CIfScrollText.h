#pragma once

#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>

class CIfOwnedScrollBar;
class CIfScrollBar;

// The base of the controls whose content can be larger than their rectangle (the list box, the edit control): a
// horizontal and a vertical scroll bar that come and go with the content, the corner piece between them and the
// child that takes the focus inside the control. The bars belong to the control, not to its dialog.
class CIfScrollText : public CIfControl
{
public:
    // Flag bits.
    inline static constexpr uint32_t AlwaysVerticalFlag = 0x10000;
    inline static constexpr uint32_t AlwaysHorizontalFlag = 0x20000;
    inline static constexpr uint32_t NeverVerticalFlag = 0x40000;
    inline static constexpr uint32_t NeverHorizontalFlag = 0x80000;
    // Entries of the part list of the control's look.
    inline static constexpr int32_t HorizontalBarPart = 0;
    inline static constexpr int32_t VerticalBarPart = 1;
    inline static constexpr int32_t CornerPart = 2;

    CIfScrollText() = default;
    ~CIfScrollText() override;

    // Gives the content's range to the bar of that direction, making or removing the bar as needed. 1; the
    // horizontal one answers 0 when a new bar does not fit.
    int32_t SetVerticalRange(int32_t min, int32_t max);
    int32_t SetHorizontalRange(int32_t min, int32_t max);
    CIfScrollBar* GetVerticalBar() const;
    CIfScrollBar* GetHorizontalBar() const;
    CIfWindow* GetCorner() const { return m_pCorner; }

    // Called by an owned bar when its position changes (final 0 while dragging, 1 settled).
    virtual int32_t OnScroll(CIfScrollBar* bar, int32_t pos, int32_t final);
    virtual int32_t OnHScroll(int32_t /*pos*/, int32_t /*final*/) { return 0; }
    virtual int32_t OnVScroll(int32_t /*pos*/, int32_t /*final*/) { return 0; }
    virtual int32_t GetVerticalPage() { return 0; }
    virtual int32_t GetHorizontalPage() { return 0; }

    CIfWindow* GetChild(int32_t index) override;
    CIfWindow* ChildFromPoint(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnFocus(int32_t gained) override;
    CIfWindow* GetFocusChild(int32_t& capture) override;
    void SetFocusChild(CIfWindow* child, int32_t capture) override;
    void GetClientRect(SIfRect& rect) override;
    void GetInnerRect(SIfRect& rect) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    void Destroy() override;
    // A hidden control draws none of its parts.
    void Draw(uint32_t flags) override;

protected:
    // The control's bars, corner, then nothing: the count of them (derived controls put their own children first).
    int32_t GetBarChildCount() const;
    // Drops the focus child (which may be a bar about to go).
    void DropFocusChild();

    CIfOwnedScrollBar* m_pHScroll = nullptr;
    CIfOwnedScrollBar* m_pVScroll = nullptr;
    CIfWindow* m_pCorner = nullptr;
    CIfWindow* m_pFocusChild = nullptr;
    int32_t m_focusCaptured = 0;

private:
    struct SBarState
    {
        int32_t min = 0;
        int32_t max = 0;
        int32_t pos = 0;
        int32_t page = 0;
        int32_t disabled = 0;
    };
    static SBarState StateOf(const CIfScrollBar* bar);
    // A new bar along the right (bottom) of the client area; `end` is where a horizontal bar ends (right) or a
    // vertical bar ends (bottom).
    CIfOwnedScrollBar* MakeVerticalBar(int32_t bottom);
    CIfOwnedScrollBar* MakeHorizontalBar(int32_t right);
    void ApplyState(CIfScrollBar* bar, const SBarState& state);
    void ReleaseBar(CIfOwnedScrollBar*& bar);
    void ReleaseCorner();
    void MakeCorner();
    // The client rectangle of the window itself, before the bars take their part.
    void GetFrameClient(SIfRect& rect);
};
