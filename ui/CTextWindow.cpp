/*
 * Sizes, places and shows a text window that opens when the mouse rests over an area. Without a
 * "<d=N>" width the text is measured and the window takes that size; with one, the width is given
 * and LayoutTextObjects stores the height in m_height once the lines are laid out. SetText repeats
 * the sizing for a new text, and OnTimer opens the hidden window through ShowAt and PlaceAt.
 * m_width and m_height hold the size of the text without its frame, so each rectangle adds the
 * frame of the look in use.
 */
#include "ui/CTextWindow.h"

#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "ui/FitTextToWidth.h"
#include "ui/InterfaceControl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

// The narrowest an anchored window gets, in design pixels.
constexpr float MinAnchoredWidth = 40.0f;

// The copy of a fixed-width text that its height is measured on: the body of its first paragraph with the
// paragraph's own line breaks dropped and its "<br>" as line breaks. Scratch kept for the program (main thread).
const std::u16string& MeasuringCopy(const CWStr& text)
{
    static std::u16string copy;
    // The next call overwrites the returned string, so a caller must finish with it first.
    copy.assign(text.c_str());
    const size_t open = copy.find(u"<p");
    // Without a "<p" and its closing ">" the text is returned whole, line breaks included.
    if (open == std::u16string::npos)
        return copy;
    const size_t close = copy.find(u'>', open);
    if (close == std::u16string::npos)
        return copy;
    copy.erase(0, close + 1);
    // The text's own breaks must go before the tags become breaks, or the new ones would be
    // dropped too: "<p>a\nb<br>c" ends as "ab" and "c" on two lines.
    copy.erase(std::remove(copy.begin(), copy.end(), u'\n'), copy.end());
    for (size_t at = copy.find(u"<br>"); at != std::u16string::npos; at = copy.find(u"<br>", at + 1))
        copy.replace(at, 4, u"\n");
    // The search resumes at the same place because erasing pulls the following text there, so two
    // adjacent "<p/>" both go.
    for (size_t at = copy.find(u"<p/>"); at != std::u16string::npos; at = copy.find(u"<p/>", at))
        copy.erase(at, 4);
    return copy;
}

} // namespace

bool CTextWindow::ReadWidthDirective(const CWStr& text, int32_t& designPixels)
{
    const char16_t* chars = text.c_str();
    const char16_t* at = nullptr;
    // Looking ahead stays inside the string: a terminator in p[1] fails its test before p[2] is
    // read.
    for (const char16_t* p = chars; *p != 0; ++p)
        if (p[0] == u'<' && p[1] == u'd' && p[2] == u'=')
        {
            at = p + 3;
            break;
        }
    if (at == nullptr)
        return false;
    // A decimal number as a C reader takes it (leading blanks and a sign), held to the widest width a text may ask
    // for: a long number from a mission or language file must not overflow.
    while (*at == u' ' || *at == u'\t')
        ++at;
    bool negative = false;
    if (*at == u'-' || *at == u'+')
        negative = *at++ == u'-';
    // No digit, even after a sign, means no directive, and designPixels keeps its old value.
    if (*at < u'0' || *at > u'9')
        return false;
    int32_t value = 0;
    // Holding the value at each digit keeps the product small: it never exceeds 10000 * 10 + 9.
    // For "<d=123456>" it runs 1, 12, 123, 1234, 10000, 10000.
    for (; *at >= u'0' && *at <= u'9'; ++at)
        value = std::min(value * 10 + (*at - u'0'), MaxFixedWidth);
    // A negative number counts as 0 but still as a directive, so the text is treated as one of
    // fixed width.
    designPixels = negative ? 0 : value;
    return true;
}

int32_t CTextWindow::FrameWidth(const CIfStyleSet* set)
{
    // The sides are added before the sign is dropped, so sides of -4 and -6 give a frame of 10.
    return set != nullptr ? std::abs(set->FrameLeft() + set->FrameRight()) : 0;
}

int32_t CTextWindow::FrameHeight(const CIfStyleSet* set)
{
    return set != nullptr ? std::abs(set->FrameTop() + set->FrameBottom()) : 0;
}

CIfFont* CTextWindow::StyleFont(const CIfStyleSet* set)
{
    return set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
}

bool CTextWindow::HoverSuppressed()
{
    return (GetInterfaceState().flags & InterfaceFlag::CursorHidden) != 0;
}

void CTextWindow::ReadWidth()
{
    int32_t design = 0;
    if (!ReadWidthDirective(m_text, design))
    {
        // m_width is left alone here; without a directive the caller measures the text and sets
        // it.
        m_fixedWidth = 0;
        return;
    }
    m_fixedWidth = 1;
    m_width = static_cast<int32_t>(static_cast<float>(design) * InterfaceStyleData().unitX);
    // Only a positive limit counts; the default of -1 means none.
    if (m_widthLimit > 0)
        m_width = std::min(m_width, m_widthLimit);
}

int32_t CTextWindow::CreateText(const CWStr& text, const SIfRect& hover, int32_t visible, uint32_t flags,
                                CIfStyleSet* styleSet, const SPoint* position, CIfWindow* owner, int32_t widthLimit,
                                int32_t anchored, int32_t side)
{
    const bool automatic = styleSet == nullptr;
    // This look is provisional: it supplies the font and frame for measuring until the room around
    // the hover rectangle decides the final one below.
    if (automatic)
        styleSet = ::GetStyleSet(RightBelowStyleSet);
    m_anchored = anchored;
    m_widthLimit = widthLimit;
    m_text = text;
    ReadWidth();
    m_hoverArea = hover;
    m_owner = owner;
    m_hoverStart = NoHover;
    const int32_t x = position != nullptr ? position->x : hover.left;
    const int32_t y = position != nullptr ? position->y : hover.top;
    const bool option = (flags & MarkupFlag) != 0;
    const uint32_t measureFormat = option ? CaptionFormat::Tags : 0u;
    CIfFont* font = StyleFont(styleSet);
    uint64_t measured = 0;
    if (m_fixedWidth == 0)
    {
        measured = MeasureMarkupText(m_text.c_str(), measureFormat, font, 0);
        m_width = TextSizeWidth(measured);
    }
    if (widthLimit > 0)
        m_width = std::min(m_width, widthLimit);
    int32_t frameW = FrameWidth(styleSet);
    int32_t frameH = FrameHeight(styleSet);
    const int32_t screenWidth = InterfaceScreenWidth();
    if (anchored != 0)
    {
        // On the right, with a screen of 800, a frame of 20 and x at 700, a text 150 wide would
        // end at 870, so it is cut to 80. At x 760 only 20 would remain and the narrowest width
        // wins, even though the window then passes the edge. On the left the room is x less the
        // frame.
        const auto narrowest = static_cast<int32_t>(MinAnchoredWidth * InterfaceStyleData().unitX);
        if (side == 1)
        {
            if (frameW + m_width + x >= screenWidth)
                m_width = std::max(narrowest, screenWidth - frameW - x);
        }
        else if (x - m_width - frameW < 0)
            m_width = std::max(narrowest, x - frameW);
    }
    if (m_fixedWidth == 0)
    {
        // If no limit changed the width, the first measurement still gives the height. A narrowed
        // text is fitted first and measured again, because wrapping it changes the height.
        if (m_width == TextSizeWidth(measured))
            m_height = TextSizeHeight(measured);
        else
        {
            FitTextToWidth(m_text, m_width, styleSet, -1, option ? 1 : 0);
            m_height = TextSizeHeight(MeasureMarkupText(m_text.c_str(), measureFormat, font, 0));
        }
    }
    else
        m_height = 0;

    // The height of a fixed-width text is unknown until its lines are laid out, so the rectangle
    // starts with a text height of 10.
    SIfRect rect{x, y, x + m_width + frameW, y + (m_fixedWidth != 0 ? 10 : m_height) + frameH};
    uint32_t windowFlags = OpenFlag | (visible != 0 ? 0u : HiddenFlag);
    if ((flags & AlignMask) == 1)
        windowFlags |= CentreFlag;
    else if ((flags & AlignMask) == 2)
        windowFlags |= RightFlag;
    if (option)
        windowFlags |= TagsFlag;
    m_flags = windowFlags;
    if (CIfWindow::Create(rect, styleSet) == 0)
        return 0;
    CIfDesktop::AddWindowAtTop(this);

    m_placement = BelowCursor;
    // With a given look and a measured text the rectangle is already final, so it is neither
    // rebuilt nor passed through PlaceAt.
    if (!automatic && m_fixedWidth == 0)
        return 1;
    if (automatic)
    {
        // The window opens above and to the right when it fits there. With hover.top 30, a frame
        // of 10 and a height of 25 the result is -5, so it opens below; a right end that falls
        // exactly on the screen width still counts as room.
        const bool roomAbove = hover.top - frameH - m_height >= 0;
        const bool roomRight = screenWidth >= m_width + frameW + hover.right;
        int32_t look = RightBelowStyleSet;
        if (roomRight)
        {
            m_placement = roomAbove ? RightAbove : RightBelow;
            look = roomAbove ? RightAboveStyleSet : RightBelowStyleSet;
        }
        else
        {
            m_placement = roomAbove ? LeftAbove : LeftBelow;
            look = roomAbove ? LeftAboveStyleSet : LeftBelowStyleSet;
        }
        // The chosen look can have another frame than the provisional one, so its thickness is
        // read again before the rectangle is rebuilt.
        m_styleSet = ::GetStyleSet(look);
        frameW = FrameWidth(m_styleSet);
        frameH = FrameHeight(m_styleSet);
    }
    int32_t left = rect.left;
    int32_t top = rect.top;
    rect.right = left + m_width + frameW;
    rect.bottom = top + m_height + frameH;
    ResetItems(rect);
    // PlaceAt takes the window's size from m_rect, so the new rectangle has to be set first. It
    // turns left and top from the anchor into the corner, and MoveBy gets the distance from where
    // the window is now.
    PlaceAt(left, top, 0);
    MoveBy(left - m_rect.left, top - m_rect.top);
    m_flags |= OpenFlag;
    return 1;
}

int32_t CTextWindow::Create(const CWStr& text, CIfWindow* owner, uint32_t flags, CIfStyleSet* styleSet,
                            const SPoint* position, int32_t widthLimit, int32_t anchored, int32_t side)
{
    // Without an owner the hover rectangle is empty, and without a position as well the window
    // starts from the anchor 0, 0.
    const SIfRect hover = owner != nullptr ? owner->GetRect() : SIfRect{};
    if (CreateText(text, hover, 0, flags, styleSet, position, owner, widthLimit, anchored, side) == 0)
        return 0;
    // The cast gives null for an owner that is no control and for no owner at all; then nothing is
    // registered, but the window exists all the same.
    if (auto* control = dynamic_cast<CIfControl*>(owner))
        control->SetToolTip(this);
    return 1;
}

int32_t CTextWindow::Close()
{
    if ((m_flags & OpenFlag) == 0)
        return 1;
    // The desktop closes the window again while taking it off its list; the cleared bit ends that.
    m_flags &= ~OpenFlag;
    CIfDesktop::RemoveWindow(this);
    return 1;
}

int32_t CTextWindow::SetText(const CWStr& text)
{
    m_text = text;
    ReadWidth();
    // Before the window is created only the text and the width are stored, and the result is 0.
    if ((m_state & CreatedBit) == 0)
        return 0;
    const SIfRect old = m_rect;
    const int32_t frameW = FrameWidth(m_styleSet);
    const int32_t frameH = FrameHeight(m_styleSet);
    const bool option = (m_flags & TagsFlag) != 0;
    CIfFont* font = StyleFont(m_styleSet);
    int32_t width = 0;
    int32_t height = 0;
    if (m_fixedWidth != 0)
    {
        const std::u16string& copy = MeasuringCopy(m_text);
        // One more than the breaks in the text: the number of lines it has if nothing needs
        // wrapping.
        const auto lines = 1 + static_cast<int32_t>(std::count(copy.begin(), copy.end(), u'\n'));
        const int32_t lineHeight = FontLineHeight(font) + std::abs(FontEffectY(font));
        const uint64_t size = MeasureMarkupText(
            copy.c_str(), CaptionFormat::WordWrap | (option ? CaptionFormat::Tags : 0u), font, m_width);
        // The window shrinks to its text only if no line had to wrap and more than 20 pixels would
        // stay unused. With two lines of 16, a measured size of 150 by 32 narrows a width of 300
        // to 150; a height of 48 means that a line wrapped, and the width stays.
        if (lineHeight * lines >= TextSizeHeight(size) && TextSizeWidth(size) < m_width - 20)
            m_width = TextSizeWidth(size);
        ResetItems({old.left, old.top, old.left + m_width + frameW, old.bottom});
        // m_height is read straight after Update, and the layout is what writes it, so the hidden
        // bit is lifted for that call. Putting it back keeps a hidden window hidden.
        const uint32_t hidden = m_flags & HiddenFlag;
        m_flags &= ~HiddenFlag;
        Update();
        m_flags |= hidden;
        width = m_width;
        height = m_height;
    }
    else
    {
        const uint64_t size = MeasureMarkupText(m_text.c_str(), option ? CaptionFormat::Tags : 0u, font, 0);
        width = m_width = TextSizeWidth(size);
        height = m_height = TextSizeHeight(size);
    }
    width += frameW;
    height += frameH;
    SIfRect rect;
    // The corner at the anchor stays and the opposite sides move. For LeftBelow, a window from 100
    // to 200 that becomes 60 wide then runs from 140 to 200.
    switch (m_placement)
    {
        case RightBelow:
            rect = {old.left, old.top, old.left + width, old.top + height};
            break;
        case LeftBelow:
            rect = {old.right - width, old.top, old.right, old.top + height};
            break;
        case LeftAbove:
            rect = {old.right - width, old.bottom - height, old.right, old.bottom};
            break;
        // RightAbove and BelowCursor come here: the bottom left corner stays and the height
        // changes at the top.
        default:
            rect = {old.left, old.bottom - height, old.left + width, old.bottom};
            break;
    }
    ResetItems(rect);
    Update();
    return 1;
}

void CTextWindow::PlaceAt(int32_t& x, int32_t& y, int32_t useCursorOffset)
{
    const int32_t width = m_rect.Width();
    const int32_t height = m_rect.Height();
    switch (m_placement)
    {
        case BelowCursor:
            // Only ShowAt asks for the offset, since there y is the mouse position and the window
            // has to open below the cursor image.
            if (useCursorOffset != 0)
                y += static_cast<int32_t>(static_cast<float>(GetCursorOffset()) * InterfaceStyleData().unitY);
            break;
        case LeftBelow:
            x -= width;
            break;
        case LeftAbove:
            x -= width;
            y -= height;
            break;
        case RightAbove:
            y -= height;
            break;
        default:
            break;
    }
    // On a screen 800 wide, a window of 200 asked for at 700 moves to 600, and one asked for at
    // -20 moves to 0.
    x = x < 0 ? 0 : std::min(x, InterfaceScreenWidth() - width);
    y = y < 0 ? 0 : std::min(y, InterfaceScreenHeight() - height);
}

uint32_t CTextWindow::GetCaptionFormat()
{
    const uint32_t format = CIfToolTip::GetCaptionFormat();
    // A fixed-width text wraps and starts at the top; a measured one keeps the base format because
    // its window was sized to it.
    return m_fixedWidth != 0 ? format | CaptionFormat::AlignTop | CaptionFormat::WordWrap : format;
}

void CTextWindow::LayoutTextObjects(CTextBlock& block, CTextBlock* textSibling)
{
    if (m_fixedWidth == 0)
    {
        CIfToolTip::LayoutTextObjects(block, textSibling);
        return;
    }
    ::LayoutTextObjects(*this, block, textSibling, this);
    // The two bounds are those the layout call has just left, so this has to follow it. A layout
    // with a sibling leaves m_height as it is.
    if (textSibling == nullptr)
        m_height = LaidOutHeight(block, m_text, layoutTop, layoutBottom);
}

int32_t CTextWindow::LaidOutHeight(const CTextBlock& block, const CWStr& text, int32_t top, int32_t bottom)
{
    // After a closing "<p/>" the line's end goes on a row of its own below the paragraph, which shows nothing.
    const std::u16string_view chars(text.c_str());
    // Trailing blanks and breaks are skipped, so "<p>ab<p/> " still counts as ending in "<p/>":
    // end is 8 and the four characters from 5 are compared. Requiring end to be at least 3 keeps
    // that start from wrapping below zero.
    const size_t end = chars.find_last_not_of(u" \n");
    const bool paragraphLast = end != std::u16string_view::npos && end >= 3 && chars.substr(end - 3, 4) == u"<p/>";
    // The last item's top becomes the bottom, which leaves out the empty row: with top 0, bottom
    // 48 and that item at 32, the height is 32.
    if (paragraphLast && !block.glyphItems.empty())
        bottom = std::min(bottom, block.glyphItems.back()->rect.top);
    return std::max(0, bottom - top);
}

void CTextWindow::ShowAt(int32_t x, int32_t y)
{
    m_flags &= ~HiddenFlag;
    // x and y come in as the mouse position and leave as the window's corner.
    PlaceAt(x, y, 1);
    MoveBy(x - m_rect.left, y - m_rect.top);
    Update();
}

int32_t CTextWindow::OnTimer(uint32_t tick)
{
    if ((m_flags & DisabledFlag) != 0)
        return 1;
    const int32_t x = GetMouseX();
    const int32_t y = GetMouseY();
    const bool hovered = !HoverSuppressed() && PointerOver(x, y);
    // StepHover runs whether or not the window is shown, so the hover state keeps up with the
    // mouse; only a hidden window is then opened.
    if (StepHover(hovered, x, y, tick, m_delay) == HoverStep::Due && (m_flags & HiddenFlag) != 0)
        ShowAt(x, y);
    return 1;
}
