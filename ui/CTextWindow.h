#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/CaptionLayout.h"

#include <cstdint>

class CIfStyleSet;
class CIfWindow;

// The interface's marked-up text window: a tooltip that waits for the mouse to rest over its hover rectangle (while
// its owner, when it has one, is the window under the mouse) and then opens beside the cursor. "<d=N>" in the text
// gives it a fixed width of N design pixels, over which it lays its lines out itself; without it the window is as
// wide as its text. Made with a position and no owner it is a plain text panel. Main thread.
class CTextWindow : public CIfToolTip, protected CCaptionLineObserver
{
public:
    // Creation flags: the alignment (low five bits: 0 left, 1 centre, 2 right) and the text option, which makes the
    // text marked-up text.
    inline static constexpr uint32_t AlignMask = 0x1F;
    inline static constexpr uint32_t MarkupFlag = 0x800000;
    // The looks of hover windows by where they open: right and below the anchor (the default look), right and
    // above, left and below, left and above.
    inline static constexpr int32_t RightBelowStyleSet = 86;
    inline static constexpr int32_t RightAboveStyleSet = 87;
    inline static constexpr int32_t LeftBelowStyleSet = 88;
    inline static constexpr int32_t LeftAboveStyleSet = 89;
    // The widest fixed width a text may ask for, in design pixels.
    inline static constexpr int32_t MaxFixedWidth = 10000;
    // Where the window sits relative to its anchor point.
    enum EPlacement : int32_t
    {
        BelowCursor = 0,
        RightBelow = 1,
        RightAbove = 2,
        LeftBelow = 3,
        LeftAbove = 4,
    };

    struct SPoint
    {
        int32_t x = 0;
        int32_t y = 0;
    };

    CTextWindow() = default;

    // Makes the window a window of the desktop (hidden unless visible) over the hover rectangle. styleSet null: the
    // hover look, and the placement follows the room around the hover rectangle. position null: the hover
    // rectangle's top-left corner. anchored: the width is cut to the room on one side of the anchor (side 1 the
    // right) and the window is not kept on the screen. 1, or 0 when the window base refuses the rectangle.
    int32_t CreateText(const CWStr& text, const SIfRect& hover, int32_t visible, uint32_t flags, CIfStyleSet* styleSet,
                       const SPoint* position, CIfWindow* owner, int32_t widthLimit, int32_t anchored, int32_t side);
    // The hover window of an owner (null: none) over the owner's rectangle; a control owner keeps it as its
    // tooltip.
    int32_t Create(const CWStr& text, CIfWindow* owner, uint32_t flags, CIfStyleSet* styleSet, const SPoint* position,
                   int32_t widthLimit = -1, int32_t anchored = 0, int32_t side = -1);
    using CIfToolTip::Create;
    // Replaces the text and resizes the window, keeping the corner that faces the anchor.
    int32_t SetText(const CWStr& text);
    void SetMargins(const SIfRect& hover) { SetHoverArea(hover); }
    void SetDelay(int32_t steps) { m_delay = steps; }
    int32_t GetDelay() const { return m_delay; }
    // 1 while the window is shown.
    int32_t IsStill() const { return (m_flags & HiddenFlag) == 0 ? 1 : 0; }
    // Turns an anchor point into the window's top-left corner by the placement, kept on the screen.
    void PlaceAt(int32_t& x, int32_t& y, int32_t useCursorOffset);
    void SetPlacement(int32_t placement) { m_placement = placement; }
    int32_t GetPlacement() const { return m_placement; }
    int32_t HasFixedWidth() const { return m_fixedWidth; }
    int32_t GetTextWidth() const { return m_width; }
    int32_t GetTextHeight() const { return m_height; }

    // Closing takes the window off the desktop.
    int32_t Close() override;
    uint32_t GetCaptionFormat() override;
    void LayoutTextObjects(CTextBlock& block, CTextBlock* textSibling) override;
    int32_t OnTimer(uint32_t tick) override;
    // The cursor's height in design pixels.
    virtual int32_t GetCursorOffset() { return 24; }

    // The number in the text's first "<d=N>", in design pixels (at most MaxFixedWidth); false when it has none or
    // no number follows it.
    static bool ReadWidthDirective(const CWStr& text, int32_t& designPixels);
    // The horizontal and vertical frame thickness of a look (0 without one).
    static int32_t FrameWidth(const CIfStyleSet* set);
    static int32_t FrameHeight(const CIfStyleSet* set);
    // The height of a text laid out line by line from top to bottom (the top of the next line) into the block.
    static int32_t LaidOutHeight(const CTextBlock& block, const CWStr& text, int32_t top, int32_t bottom);
    // The font of a look's first state, or null.
    static CIfFont* StyleFont(const CIfStyleSet* set);

protected:
    // Reads the width directive into fixedWidth and width.
    void ReadWidth();
    // Shows the window at the mouse (x, y) with the cursor offset.
    void ShowAt(int32_t x, int32_t y);
    // Whether hover windows are kept from opening.
    static bool HoverSuppressed();

    int32_t m_fixedWidth = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_anchored = 0;
    int32_t m_widthLimit = -1;
    int32_t m_placement = BelowCursor;
    int32_t m_delay = 10;
};
