#pragma once

#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>

class CIfProgressBar;

// A progress bar: a bar that fills its track in proportion to a position within a range. Wider than high it fills
// from the left, otherwise from the bottom up.
class CIfProgress : public CIfControl
{
public:
    // Record of the normal state whose first two words are a vertical bar's top and bottom margins in dialog
    // units.
    inline static constexpr int32_t MarginRecord = 3;

    CIfProgress() = default;
    ~CIfProgress() override;

    // 1, or 0 when the control cannot be created.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    using CIfControl::Create;

    void SetRange(int32_t min, int32_t max);
    void SetRangeAndPos(int32_t min, int32_t max, int32_t pos);
    // 1 when the position changed.
    int32_t SetPos(int32_t pos);
    int32_t GetPos() const { return m_nPos; }
    int32_t GetMin() const { return m_nMin; }
    int32_t GetMax() const { return m_nMax; }
    // The fill of a position: (pos - min) / (max - min) within 0..1; 0 for an empty range.
    float FillOf(int32_t pos) const;
    // Draws the bar before the control's own items (for users that draw over the bar themselves).
    void SetCustomDraw(int32_t on) { m_bCustomDraw = on; }
    int32_t IsHorizontal() const { return m_bHorizontal; }
    int32_t GetBarLength() const { return m_nBarLen; }
    CIfProgressBar* GetBar() const { return m_pBar; }

    // Replaces the bar window by one filled to a fraction.
    virtual void SetFraction(float fraction);

    CIfWindow* GetChild(int32_t index) override;
    void Draw(uint32_t flags) override;
    int32_t OnMoved(int32_t dx, int32_t dy) override;

private:
    CIfProgressBar* m_pBar = nullptr;
    int32_t m_nMin = 0;
    int32_t m_nMax = 100;
    int32_t m_nPos = 0;
    int32_t m_nBarLen = 0;
    int32_t m_bCustomDraw = 0;
    int32_t m_bHorizontal = 1;
    // Where the bar starts: its left edge (horizontal) or bottom edge (vertical).
    int32_t m_nBarStart = 0;
    CIfStyleSet* m_pBarStyle = nullptr;
};

// The bar of a progress control: a plain window with its orientation and fill. A bar look of fixed size draws one
// picture whose source is cut at the fill and stretched over the bar.
class CIfProgressBar : public CIfWindow
{
public:
    CIfProgressBar(CIfWindow* owner, int32_t horizontal, float fraction)
        : m_owner(owner), m_horizontal(horizontal), m_fraction(fraction)
    {
    }

    int32_t Create(const SIfRect& rect, CIfStyleSet* styleSet) override;
    CIfWindow* GetParent() override { return m_owner; }
    int32_t GetVisualState() override { return m_owner != nullptr ? m_owner->GetVisualState() : -1; }
    int32_t HitTest(int32_t, int32_t) override { return 0; }
    void BuildFrameItems(CTextBlock& block, CTextBlock* keySibling) override;
    int32_t IsHorizontal() const { return m_horizontal; }
    float GetFraction() const { return m_fraction; }

private:
    // Not a reference: the progress control holds the bar.
    CIfWindow* m_owner;
    int32_t m_horizontal;
    float m_fraction;
};
