#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfToolTip.h"

#include <cstdint>

class CIfControl;
class CIfFont;
class CIfWindow;

// The interface's marked-up text window: a tooltip that shows a text with tags, sized to the text with margins.
// Made as a control's tooltip it hovers over the control's rectangle and appears only while the desktop finds that
// control under the pointer.
class CTextWindow : public CIfToolTip
{
public:
    // Creation flag: the text is marked-up text.
    inline static constexpr uint32_t MarkupFlag = 0x800000;
    // The look of tooltips (their frame and font).
    inline static constexpr int32_t TooltipStyleSet = 19;
    // Margins around the text when none are set, in pixels.
    inline static constexpr int32_t DefaultMargin = 4;

    using TextCallback = int32_t (*)(CTextWindow* window, int32_t event);

    // Makes the window a window of the desktop with the text in the rectangle (sized to the text when the rectangle
    // is empty). The values after the callback are kept for the full form and not read here. 1, or 0 when the
    // window cannot be made.
    int32_t CreateText(const CWStr& text, const SIfRect& rect, int32_t a, TextCallback callback, int32_t v1, int32_t v2,
                       int32_t v3, int32_t v4, int32_t v5, int32_t v6);
    // Makes the window the tooltip of a control (anchor null: a tooltip over the rectangle alone): hover area and
    // owner from the anchor, markup with MarkupFlag. The font, when given, measures the text.
    int32_t Create(const CWStr& text, CIfControl* anchor, uint32_t flags, CIfFont* font, const SIfRect* rect,
                   int32_t a = -1, int32_t b = 0, int32_t c = -1);
    using CIfToolTip::Create;
    // Replaces the text and sizes the window to it again.
    void SetText(const CWStr& text);
    void SetMargins(const SIfRect& margins);
    void SetStyle(int32_t value) { m_style = value; }
    int32_t GetStyle() const { return m_style; }
    const SIfRect& GetMargins() const { return m_margins; }
    void GetClientRect(SIfRect& rect) override;

private:
    // The window's rectangle for its text at its current top-left corner.
    SIfRect SizedRect(int32_t left, int32_t top);
    CIfFont* MeasureFont() const;

    SIfRect m_margins{DefaultMargin, DefaultMargin, DefaultMargin, DefaultMargin};
    CIfFont* m_font = nullptr;
    TextCallback m_callback = nullptr;
    int32_t m_style = 0;
};
