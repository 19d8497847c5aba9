/*
 * Works out how wide a bubble must be for its text to fit above a speaker and shows it there.
 * ShowText blanks the line feeds, asks BubbleDesignWidth for a width and a side, writes the width
 * into the markup and hands both on to ShowBubble. The side is an in-out value: ShowBubble must
 * get it as BubbleDesignWidth left it, since the style set and the mode follow from it.
 */
#include "ui/hud/CSpeechBubbleWindow.h"

#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSavedState.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

// The interface flag that is set while the talk borders are in.
constexpr uint32_t TalkBordersIn = 1u << 11;
// Tries of the bisection for a wider bubble.
constexpr int32_t WidthSteps = 5;

int32_t MeasuredLines(const CWStr& text, CIfFont* font, int32_t width, int32_t lineHeight)
{
    const uint64_t size = MeasureMarkupText(text.c_str(), CaptionFormat::WordWrap | CaptionFormat::Tags, font, width);
    return TextSizeHeight(size) / lineHeight;
}

} // namespace

CWStr LineFeedsToBlanks(const CWStr& text)
{
    std::u16string copy(text.c_str());
    std::replace(copy.begin(), copy.end(), u'\n', u' ');
    return CWStr(copy.c_str());
}

int32_t CSpeechBubbleWindow::BubbleDesignWidth(const CWStr& text, int32_t x, int32_t y, int32_t& side)
{
    const CIfStyleSet* look = ::GetStyleSet(RightBubbleStyleSet);
    CIfFont* font = StyleFont(look);
    const int32_t screenWidth = InterfaceScreenWidth();
    const int32_t third = screenWidth / 3;
    const int32_t half = screenWidth / 2;
    // The font effect's vertical offset makes a line taller whichever its sign. The minimum of 1
    // keeps the divisions below from dividing by zero.
    const int32_t lineHeight = std::max(1, FontLineHeight(font) + std::abs(FontEffectY(font)));
    const uint64_t size = MeasureMarkupText(text.c_str(), CaptionFormat::WordWrap | CaptionFormat::Tags, font, third);
    int32_t reserved = 0;
    if ((GetInterfaceState().flags & TalkBordersIn) != 0)
        reserved = InterfaceScreenHeight() * GetInterfaceSavedValues().topBorderPercent / 100;
    // With y 300, a frame of 20, nothing reserved and lines of 16, 280 / 16 gives 17 lines. A
    // speaker close to the top still counts as having room for one.
    const int32_t available = std::max(1, (y - FrameHeight(look) - reserved) / lineHeight);
    int32_t width = 0;
    if (TextSizeHeight(size) / lineHeight > available)
    {
        // Each step halves the range and keeps high as the result. On a screen 1200 wide it runs
        // from 400 to 600 and ends about 6 pixels wide. When even the tries near half the screen
        // are too narrow, high stays at half.
        int32_t low = third;
        int32_t high = half;
        for (int32_t step = 0; step < WidthSteps; ++step)
        {
            const int32_t mid = (low + high) / 2;
            if (MeasuredLines(text, font, mid, lineHeight) > available)
                low = mid;
            else
                high = mid;
        }
        width = high;
    }
    else
        width = std::min(TextSizeWidth(size), third);
    const float scale = InterfaceStyleData().unitX;
    const auto design = static_cast<int32_t>(static_cast<float>(width) / scale);
    // Scaling the truncated design width back gives the same width limit that ShowBubble computes,
    // so the side is tested with that value.
    const auto scaled = static_cast<int32_t>(static_cast<float>(design) * scale);
    if (side == 1)
    {
        // With x 900, a frame of 20 and a width of 200, the right edge of 1120 passes a screen
        // width of 1024 and the bubble goes to the left.
        if (FrameWidth(look) + scaled + x > screenWidth)
            side = 0;
    }
    else if (x - scaled - FrameWidth(look) < 0)
        side = 1;
    return design;
}

int32_t CSpeechBubbleWindow::ShowBubble(const CWStr& markup, int32_t x, int32_t y, int32_t side, int32_t designWidth)
{
    CIfStyleSet* look = ::GetStyleSet(side == 1 ? RightBubbleStyleSet : LeftBubbleStyleSet);
    const auto limit = static_cast<int32_t>(static_cast<float>(designWidth) * InterfaceStyleData().unitX);
    return CreateAt(markup, look, x, y, side == 1 ? AboveRight : AboveLeft, 1, limit, 0);
}

int32_t CSpeechBubbleWindow::ShowText(const CWStr& text, int32_t x, int32_t y, int32_t side)
{
    const CWStr copy = LineFeedsToBlanks(text);
    const int32_t design = BubbleDesignWidth(copy, x, y, side);
    CWStr markup;
    markup.Format(u"<d=%d><pa,f=0,r=0,i=0>", design);
    markup += copy;
    markup += u"<p/>";
    return ShowBubble(markup, x, y, side, design);
}
