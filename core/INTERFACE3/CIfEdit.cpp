/*
 * Implements a text field, single-line or multi-line, that holds its text, a caret index and a
 * half-open selection range, and edits them from keys, clipboard and mouse. Typed and pasted text
 * goes through InsertText, which applies the length limit and returns the new caret for the caller
 * to store. A caret of -1 marks a field without a caret, and the pair 0, -1 means no selection.
 * After a change, UpdateScrolling measures the caption and derives the pixel offsets and scroll
 * bar positions from it. Handlers that call back to the root keep a reference to the control,
 * since those callbacks run before the method has finished with its members.
 */
#include "core/INTERFACE3/CIfEdit.h"

#include "core/CRefCountedPtr.h"
#include "core/CodePage.h"
#include "core/Utf8Text.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfImeContext.h"
#include "core/INTERFACE3/CIfScrollBar.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CaretItems.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/services/InputState.h"
#include "platform/Clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

// These equal the Windows virtual-key numbers and are compared with the low byte of the key word
// in OnKeyDown.
constexpr uint32_t EditKeyLeft = 0x25;
constexpr uint32_t EditKeyRight = 0x27;
constexpr uint32_t EditKeyHome = 0x24;
constexpr uint32_t EditKeyEnd = 0x23;
constexpr uint32_t EditKeyUp = 0x26;
constexpr uint32_t EditKeyDown = 0x28;
constexpr uint32_t EditKeyPageUp = 0x21;
constexpr uint32_t EditKeyPageDown = 0x22;
constexpr uint32_t EditKeyDelete = 0x2E;
constexpr uint32_t EditKeyInsert = 0x2D;
constexpr uint32_t EditKeyBackspace = 0x08;
constexpr uint32_t EditKeyA = 0x41;
constexpr uint32_t EditKeyC = 0x43;
constexpr uint32_t EditKeyV = 0x56;
constexpr uint32_t EditKeyX = 0x58;
// Drag distance in interface units; OnMouseMove multiplies it by unitX to get pixels.
constexpr int32_t EditDragUnits = 5;
constexpr uint32_t WsPopup = 0x80000000;

} // namespace

// Decodes UTF-8 into UTF-16 without ever failing: a malformed sequence becomes one U+FFFD and
// decoding resumes after the bytes it used up. The result ends at the first zero character, so it
// agrees with code that reads it as a terminated string.
std::u16string DecodeUtf8Text(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<uint8_t>(text[i]);
        uint32_t code = 0;
        size_t extra = 0;
        uint32_t least = 0;
        if (lead < 0x80)
        {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong two-byte forms, so they fall to the final branch, as
        // do stray continuation bytes and leads above F4. `least` is the smallest code that needs
        // the given length.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            code = lead & 0x1Fu;
            extra = 1;
            least = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            code = lead & 0x0Fu;
            extra = 2;
            least = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            code = lead & 0x07u;
            extra = 3;
            least = 0x10000;
        }
        else
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        size_t taken = 1;
        bool good = true;
        for (; taken <= extra; ++taken)
        {
            // The loop stops at the end of the text or at the first byte that is not a
            // continuation, leaving `taken` at the number of bytes that did fit. For E2 82 41 it
            // stops with taken = 2, so one U+FFFD replaces E2 82 and the 41 is still decoded as
            // 'A'.
            if (i + taken >= text.size() || (static_cast<uint8_t>(text[i + taken]) & 0xC0) != 0x80)
            {
                good = false;
                break;
            }
            code = code << 6 | (static_cast<uint8_t>(text[i + taken]) & 0x3Fu);
        }
        // A complete sequence can still be refused: E0 80 80 yields code 0, below the least value
        // 0x800, and becomes a single U+FFFD for its three bytes. Codes in the surrogate range are
        // refused because they would corrupt the UTF-16 output.
        if (!good || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            out.push_back(u'\uFFFD');
            i += good ? taken : std::max<size_t>(taken, 1);
            continue;
        }
        // Codes beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
        // 0xD83D from the upper ten bits and 0xDE00 from the lower ten.
        if (code >= 0x10000)
        {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(code));
        }
        i += taken;
    }
    // Cuts the string at an embedded zero, because c_str() is measured only up to the first
    // terminator.
    out.resize(std::u16string_view(out.c_str()).size());
    return out;
}

namespace
{

std::u16string_view View(const CWStr& text)
{
    return {text.c_str(), static_cast<size_t>(text.GetLength())};
}

// Walks back to the index just after the previous line feed, or to 0. An index that stands on a
// line feed belongs to the line which that feed ends.
int32_t LineStart(std::u16string_view text, int32_t index)
{
    while (index > 0 && text[static_cast<size_t>(index - 1)] != u'\n')
        --index;
    return index;
}

// Returns the index of the line feed that ends the line, or the text length on the last line, so
// the answer is also the last caret place of that line.
int32_t LineEnd(std::u16string_view text, int32_t index)
{
    while (index < static_cast<int32_t>(text.size()) && text[static_cast<size_t>(index)] != u'\n')
        ++index;
    return index;
}

} // namespace

CIfEdit::~CIfEdit()
{
    CIfImeContext::Forget(this);
}

// The IME context is told to forget this edit here as well as in the destructor, because a control
// can be destroyed while references still keep the object alive.
void CIfEdit::Destroy()
{
    CIfImeContext::Forget(this);
    CIfScrollText::Destroy();
}

// Translates the style bits into control flags, resets the editing state, creates the control and
// then sets up limit and bars. The limit and the bar ranges come after CIfControl::Create because
// they read m_flags. Returns 0 when the base did not mark the control as created.
int32_t CIfEdit::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet)
{
    uint32_t flags = StyleToFlags(style);
    if ((style & VScrollStyle) != 0)
        flags |= AlwaysVerticalFlag;
    if ((style & HScrollStyle) != 0)
        flags |= AlwaysHorizontalFlag;
    if ((style & CenterStyle) != 0)
        flags |= CentredFlag;
    if ((style & RightStyle) != 0)
        flags |= RightFlag;
    if ((style & WordWrapStyle) != 0)
        flags |= WordWrapFlag;
    // The border style bit does not ask for a frame here: it turns on markup, which
    // GetCaptionFormat passes on as 0x40.
    if ((style & BorderStyle) != 0)
        flags |= MarkupFlag;
    if ((style & NumberStyle) != 0)
        flags |= DigitsFlag;
    if ((style & ReadOnlyStyle) != 0)
        flags |= ReadOnlyFlag;
    if ((style & PasswordStyle) != 0)
        flags |= PasswordFlag;
    if ((style & MultiLineStyle) != 0)
        flags |= MultiLineFlag;
    if ((style & AutoHScrollStyle) != 0)
        flags |= KeepCaretColumnFlag;
    if ((style & AutoVScrollStyle) != 0)
        flags |= KeepCaretLineFlag;
    // A read-only field gets caret -1, and later code tests for a negative caret to leave it that
    // way.
    m_nCaret = (flags & ReadOnlyFlag) != 0 ? -1 : 0;
    m_nSelStart = 0;
    m_nSelEnd = -1;
    m_hOffset = 0;
    m_vOffset = 0;
    m_dragState = 0;
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(StyleSets::Edit);
    CIfControl::Create(flags, rect, styleSet, parent, id, (style & WsPopup) != 0 ? PixelRect : 0);
    if ((m_state & CreatedBit) == 0)
        return 0;
    SetLengthLimit(NoLimit);
    if ((m_flags & AlwaysVerticalFlag) != 0)
        SetVerticalRange(0, 0);
    if ((m_flags & AlwaysHorizontalFlag) != 0)
        SetHorizontalRange(0, 0);
    // Derives the length limit from what fits, using 'W' as the widest character. A client area of
    // 200 by 60 with an advance of 12 and a line height of 20 gives 16 per line and 3 lines, so
    // 48. It runs after the bar ranges are set because bars take away client area.
    if ((style & FitLimitStyle) != 0)
    {
        SIfRect client;
        GetClientRect(client);
        CIfFont* font = Font();
        const int32_t advance = font != nullptr ? FontAdvance(font, u'W') : 0;
        if (advance > 0)
        {
            int32_t limit = client.Width() / advance;
            const int32_t lineHeight = LineHeight();
            if (IsMultiLine() && lineHeight > 0 && client.Height() / lineHeight > 1)
                limit *= client.Height() / lineHeight;
            SetLengthLimit(limit);
        }
    }
    return 1;
}

// Negative limits count as 0, which lets nothing in. An editable field is further capped at
// EditableLimit, while a read-only one keeps the limit it was given. Text already present is not
// shortened; InsertText merely finds no room.
void CIfEdit::SetLengthLimit(int32_t limit)
{
    if (limit < 0)
        limit = 0;
    if ((m_flags & ReadOnlyFlag) == 0)
        limit = std::min(limit, EditableLimit);
    m_limit = limit;
}

// Picks the font of the current visual state and falls back to state 0 when the state is negative
// or has no record. Returns null without a style set, so callers have to check.
CIfFont* CIfEdit::Font()
{
    if (m_styleSet == nullptr)
        return nullptr;
    const int32_t key = GetVisualState();
    const CIfStyleState* state = key >= 0 ? m_styleSet->GetState(key) : nullptr;
    return GetStateFont(state != nullptr ? state : m_styleSet->GetState(0));
}

// Never below 1, even without a font, because callers divide by it.
int32_t CIfEdit::LineHeight()
{
    CIfFont* font = Font();
    return font != nullptr ? std::max(FontLineHeight(font), 1) : 1;
}

// 0 stands for no wrapping, so a wrapping field with an empty client area answers 1 rather than
// being taken for an unwrapped one.
int32_t CIfEdit::WrapWidth()
{
    if ((m_flags & WordWrapFlag) == 0)
        return 0;
    SIfRect client;
    GetClientRect(client);
    return std::max(client.Width(), 1);
}

// Returns the text to show, with asterisks in a password field. Line feeds are kept and the length
// stays the same, so caret and selection indexes fit the masked text too. The masked pointer holds
// its content only until the next query on any password field.
const CWStr* CIfEdit::GetCaption()
{
    if ((m_flags & PasswordFlag) == 0)
        return &m_text;
    // One buffer for every password field, rebuilt at each query.
    static CWStr masked;
    std::u16string stars(View(m_text));
    for (char16_t& ch : stars)
    {
        if (ch != u'\n')
            ch = u'*';
    }
    masked = CWStr(stars.c_str(), static_cast<int32_t>(stars.size()));
    return &masked;
}

// Builds the format word for measuring the caption. Right alignment wins over centring: right sets
// 8, neither sets 4, and centred sets neither bit. A plain editable field without wrapping or
// markup gives 0x21 | 4 | 0x100 = 0x125.
uint32_t CIfEdit::GetCaptionFormat()
{
    uint32_t format = 0x21;
    if ((m_flags & RightFlag) != 0)
        format |= 8;
    else if ((m_flags & CentredFlag) == 0)
        format |= 4;
    if ((m_flags & WordWrapFlag) != 0)
        format |= 0x10;
    if ((m_flags & MarkupFlag) != 0)
        format |= 0x40;
    if ((m_flags & ReadOnlyFlag) == 0)
        format |= 0x100;
    return format;
}

// Packs caret and selection into one word. The caret is left out when the field lacks focus, is
// read-only or has no caret, but the selection is packed regardless of focus.
int32_t CIfEdit::GetCaretInfo()
{
    int32_t caret = m_nCaret;
    if (caret < 0 || (m_flags & HasFocusFlag) == 0 || (m_flags & ReadOnlyFlag) != 0)
        caret = CaretWord::None;
    if (m_nSelEnd == -1)
        return CaretWord::Make(caret, m_nSelStart, CaretWord::None);
    if (m_nSelEnd < m_nSelStart)
        return CaretWord::Make(caret, 1022, 1021);
    return CaretWord::Make(caret, m_nSelStart, m_nSelEnd);
}

int32_t CIfEdit::Notify(int32_t code, int32_t value)
{
    return SendToRoot(code, m_id, value);
}

// Clamps both ends to the text, so a large end value selects to the end. An end at or before the
// start clears the selection, yet an existing caret still moves to `end`: SetSel(3, 3) just places
// the caret at 3.
void CIfEdit::SetSel(int32_t start, int32_t end)
{
    const int32_t length = m_text.GetLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (end > start)
    {
        m_nSelStart = start;
        m_nSelEnd = end;
    }
    else
    {
        m_nSelStart = 0;
        m_nSelEnd = -1;
    }
    if (m_nCaret >= 0)
        m_nCaret = end;
    UpdateScrolling(false);
    Update();
}

// Erases from the start up to but not including the end and puts an existing caret at the start.
// It neither notifies nor redraws; that is left to the caller. The cleared pair 0, -1 fails the
// first test, so calling it without a selection is harmless.
void CIfEdit::DeleteSelection()
{
    if (m_nSelEnd < m_nSelStart)
        return;
    const int32_t length = m_text.GetLength();
    const int32_t start = std::clamp(m_nSelStart, 0, length);
    const int32_t end = std::clamp(m_nSelEnd, start, length);
    std::u16string text(View(m_text));
    text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    m_text = CWStr(text.c_str(), static_cast<int32_t>(text.size()));
    if (m_nCaret >= 0)
        m_nCaret = start;
    m_nSelStart = 0;
    m_nSelEnd = -1;
}

// Replaces the selection with as much of `text` as the limit allows and returns the index after
// the inserted part. m_nCaret is not advanced here, so the caller has to store the result. Null
// text inserts nothing but still removes the selection.
int32_t CIfEdit::InsertText(const char16_t* text)
{
    DeleteSelection();
    const int32_t length = m_text.GetLength();
    // Room is worked out after the selection is gone, so replaced characters make space for new
    // ones.
    int32_t room = std::max(m_limit - length, 0);
    const int32_t at = m_nCaret >= 0 ? std::min(m_nCaret, length) : 0;
    std::u16string insertion;
    for (const char16_t* p = text; p != nullptr && *p != 0 && room > 0; ++p)
    {
        // A tab becomes eight spaces, or fewer when less room is left: with a limit of 10 and 5
        // characters present it adds 5.
        if (*p == u'\t')
        {
            const int32_t spaces = std::min(8, room);
            insertion.append(static_cast<size_t>(spaces), u' ');
            room -= spaces;
            continue;
        }
        // Line feeds survive only in a multi-line field; other control characters, carriage
        // returns included, turn into spaces and still use up room.
        if ((*p == u'\n' && IsMultiLine()) || *p >= 32)
            insertion.push_back(*p);
        else
            insertion.push_back(u' ');
        --room;
    }
    std::u16string whole(View(m_text));
    whole.insert(static_cast<size_t>(at), insertion);
    m_text = CWStr(whole.c_str(), static_cast<int32_t>(whole.size()));
    // This pass adjusts the bars to the new text but still sees the old caret, which is why
    // InsertTyped scrolls again once the caret is stored.
    UpdateScrolling(true);
    return at + static_cast<int32_t>(insertion.size());
}

// Inserts text and reports it in the same order as OnKeyDown: the changed notice goes out before
// the redraw and the updated notice after it. The reference keeps the control alive if a callback
// lets go of it.
void CIfEdit::InsertTyped(const char16_t* text)
{
    CRefCountedPtr<CIfEdit> hold(this);
    m_nCaret = InsertText(text);
    UpdateScrolling(false);
    Notify(IfEditChanged, 0);
    Update();
    Notify(IfEditUpdated, 0);
}

void CIfEdit::CopyToClipboard()
{
    if (m_nSelEnd <= m_nSelStart)
        return;
    const std::u16string_view selected = View(m_text).substr(static_cast<size_t>(m_nSelStart),
                                                             static_cast<size_t>(m_nSelEnd - m_nSelStart));
    // Line feeds go out as CR LF, so "a\nb" reaches the clipboard as "a\r\nb"; PasteFromClipboard
    // strips the carriage returns again.
    std::u16string crlf;
    for (char16_t ch : selected)
    {
        if (ch == u'\n')
            crlf.push_back(u'\r');
        crlf.push_back(ch);
    }
    platform::GetClipboard().SetText(Utf16ToUtf8(crlf.c_str(), static_cast<int32_t>(crlf.size())));
}

// Carriage returns are removed first because InsertText would make each of them a space. In a
// single-line field the remaining line feeds do become spaces. An empty or unreadable clipboard
// leaves the text and selection as they are.
void CIfEdit::PasteFromClipboard()
{
    std::string utf8;
    if (!platform::GetClipboard().GetText(utf8) || utf8.empty())
        return;
    std::u16string text = DecodeUtf8Text(utf8);
    std::erase(text, u'\r');
    if (text.empty())
        return;
    const int32_t caret = InsertText(text.c_str());
    if (m_nCaret >= 0)
        m_nCaret = caret;
}

// Replaces the whole text through InsertText, so the limit, tab expansion and control character
// rules apply to it too. An editable field ends with the caret after the text, and a read-only one
// stays at -1. No change notice is sent from here.
int32_t CIfEdit::SetText(const CWStr& text)
{
    m_text.Empty();
    m_nSelStart = 0;
    m_nSelEnd = 0;
    m_nCaret = (m_flags & ReadOnlyFlag) != 0 ? -1 : 0;
    const int32_t caret = InsertText(text.c_str());
    if (m_nCaret >= 0)
        m_nCaret = caret;
    m_nSelStart = 0;
    m_nSelEnd = -1;
    Update();
    return 1;
}

// Adds up character advances to the caret, starting x again and adding a line height to y at each
// line feed. The result counts from the start of the text, without scroll offsets or the client
// position. A caret of -1 gives 0, 0, as does a missing font.
void CIfEdit::GetCaretPixelPos(int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    CIfFont* font = Font();
    if (font == nullptr)
        return;
    const std::u16string_view text = View(m_text);
    const int32_t end = std::clamp(m_nCaret, 0, static_cast<int32_t>(text.size()));
    const int32_t lineHeight = LineHeight();
    for (int32_t i = 0; i < end; ++i)
    {
        const char16_t ch = (m_flags & PasswordFlag) != 0 && text[static_cast<size_t>(i)] != u'\n'
                                ? u'*'
                                : text[static_cast<size_t>(i)];
        if (ch == u'\n')
        {
            x = 0;
            y += lineHeight;
        }
        else
        {
            x += FontAdvance(font, ch);
        }
    }
}

// Works in two stages: with `withBars` it first fits the bar ranges to the text, then it derives
// the offsets and, if the flags ask for it, moves them just far enough to show the caret. Plain
// caret moves pass false, since the text size is then unchanged.
void CIfEdit::UpdateScrolling(bool withBars)
{
    CIfFont* font = Font();
    const int32_t lineHeight = LineHeight();
    const uint32_t format = GetCaptionFormat();
    // Copied because GetCaption may return the buffer shared by password fields, which a later
    // query would rebuild.
    const CWStr caption = *GetCaption();
    if (withBars && font != nullptr &&
        ((m_flags & AlwaysVerticalFlag) != 0 ||
         ((m_flags & AlwaysHorizontalFlag) != 0 && (m_flags & WordWrapFlag) == 0)))
    {
        // A bar that comes or goes changes the client area: measure again until nothing changes.
        for (int32_t round = 0; round < 4; ++round)
        {
            bool again = false;
            SIfRect client;
            GetClientRect(client);
            uint64_t size = MeasureMarkupText(caption.c_str(), format, font, WrapWidth());
            const int32_t overflow = TextSizeWidth(size) - client.Width();
            CIfScrollBar* hbar = GetHorizontalBar();
            if (overflow > 0)
            {
                if (hbar != nullptr || (m_flags & NeverHorizontalFlag) == 0)
                {
                    again = hbar == nullptr;
                    SetHorizontalRange(0, overflow);
                }
            }
            else if (hbar != nullptr && (hbar->GetFlags() & DisabledFlag) == 0 && hbar->GetMax() != 0)
            {
                SetHorizontalRange(0, 0);
                again = true;
            }
            if (again)
                continue;
            GetClientRect(client);
            size = MeasureMarkupText(caption.c_str(), format, font, WrapWidth());
            // The horizontal range is in pixels but the vertical one is in lines. With 45 pixels
            // too many and a line height of 20 the range is 0 to 45 / 20 + 1 = 3.
            const int32_t extra = TextSizeHeight(size) - client.Height();
            CIfScrollBar* vbar = GetVerticalBar();
            if (extra > 0)
            {
                if (vbar != nullptr)
                {
                    SetVerticalRange(0, extra / lineHeight + 1);
                }
                else if ((m_flags & NeverVerticalFlag) == 0)
                {
                    // The range 0 to 1 merely brings the bar into being; the next round measures
                    // with the narrower client area and sets the real range.
                    SetVerticalRange(0, 1);
                    again = true;
                }
            }
            else if (vbar != nullptr && (vbar->GetFlags() & DisabledFlag) == 0 && vbar->GetMax() != 0)
            {
                SetVerticalRange(0, 0);
                again = true;
            }
            if (!again)
                break;
        }
    }
    CIfScrollBar* hbar = GetHorizontalBar();
    CIfScrollBar* vbar = GetVerticalBar();
    int32_t hOffset = hbar != nullptr ? hbar->GetPos() : 0;
    int32_t vOffset = vbar != nullptr ? vbar->GetPos() * lineHeight : 0;
    const bool hbarOn = hbar != nullptr && (hbar->GetFlags() & DisabledFlag) == 0;
    const bool vbarOn = vbar != nullptr && (vbar->GetFlags() & DisabledFlag) == 0;
    // The caret is followed where a usable bar exists or where bars are forbidden. In the second
    // case the offset is worked out afresh from 0, as there is no bar to hold a position.
    if (((m_flags & KeepCaretColumnFlag) != 0 && (hbarOn || (m_flags & NeverHorizontalFlag) != 0)) ||
        ((m_flags & KeepCaretLineFlag) != 0 && (vbarOn || (m_flags & NeverVerticalFlag) != 0)))
    {
        if (font != nullptr && m_nCaret >= 0)
        {
            SIfRect client;
            GetClientRect(client);
            int32_t caretIndex = m_nCaret;
            int32_t caretX = 0;
            int32_t caretRight = 0;
            int32_t caretLine = 0;
            const uint64_t size = MeasureMarkupText(caption.c_str(), format, font, WrapWidth(), &caretIndex, &caretX,
                                                    &caretRight, &caretLine);
            if ((m_flags & KeepCaretColumnFlag) != 0 && (hbarOn || (m_flags & NeverHorizontalFlag) != 0))
            {
                // Moves by the least amount that shows the caret: in a client 100 wide with offset
                // 0, a caret whose right edge is at 130 gives offset 30.
                if (caretX < hOffset)
                    hOffset = caretX;
                else if (caretRight > hOffset + client.Width())
                    hOffset = caretRight - client.Width();
                if (hbar != nullptr)
                {
                    hOffset = std::clamp(hOffset, hbar->GetMin(), hbar->GetMax());
                    hbar->SetPos(hOffset, 1);
                }
            }
            if ((m_flags & KeepCaretLineFlag) != 0 && (vbarOn || (m_flags & NeverVerticalFlag) != 0))
            {
                const int32_t visible = std::max(client.Height() / lineHeight, 1);
                const int32_t lines = std::max(TextSizeHeight(size) / lineHeight, 1);
                int32_t first = vOffset / lineHeight;
                if (caretLine < first)
                    first = caretLine;
                else if (caretLine > first + visible - 1)
                    first = caretLine - visible + 1;
                first = std::clamp(first, 0, std::max(lines - 1, 0));
                if (vbar != nullptr)
                {
                    first = std::clamp(first, vbar->GetMin(), vbar->GetMax());
                    vbar->SetPos(first, 1);
                }
                vOffset = first * lineHeight;
            }
        }
    }
    // The offsets are stored as 16-bit values, so they are clamped to that range instead of
    // wrapping round.
    m_hOffset = static_cast<int16_t>(std::clamp(hOffset, -32768, 32767));
    m_vOffset = static_cast<int16_t>(std::clamp(vOffset, -32768, 32767));
}

void CIfEdit::ScrollLines(int32_t count)
{
    CIfScrollBar* vbar = GetVerticalBar();
    const int32_t lineHeight = LineHeight();
    if (vbar != nullptr && (vbar->GetFlags() & DisabledFlag) == 0)
    {
        int32_t pos = vbar->GetPos();
        if (pos + count < vbar->GetMin())
            pos = vbar->GetMin();
        if (pos + count > vbar->GetMax())
            pos = vbar->GetMax();
        if (pos != vbar->GetPos())
            vbar->SetPos(pos, 1);
        m_vOffset = static_cast<int16_t>(pos * lineHeight);
    }
    else if ((m_flags & NeverVerticalFlag) != 0)
    {
        SIfRect client;
        GetClientRect(client);
        CIfFont* font = Font();
        const int32_t textHeight =
            font != nullptr ? TextSizeHeight(MeasureMarkupText(GetCaption()->c_str(), GetCaptionFormat(), font,
                                                               WrapWidth()))
                            : 0;
        int32_t offset = count * lineHeight;
        if (client.Height() + count * lineHeight > textHeight)
            offset = ((textHeight - client.Height()) / lineHeight + 1) * lineHeight;
        m_vOffset = static_cast<int16_t>(offset);
    }
    else
    {
        return;
    }
    Update();
}

void CIfEdit::SetHorizontalOffset(int32_t pixels)
{
    m_hOffset = static_cast<int16_t>(pixels);
    Update();
}

// Bar positions have two meanings. While the text is being revealed the position is used unscaled
// and negated as the text offset; otherwise it counts lines and is multiplied by the line height.
void CIfEdit::ScrollToTop(int32_t line, int32_t)
{
    if (IsTextRevealing() != 0)
    {
        m_textOffsetY = -line;
    }
    else
    {
        m_vOffset = static_cast<int16_t>(line * LineHeight());
    }
    Update();
}

int32_t CIfEdit::OnHScroll(int32_t pos, int32_t)
{
    SetHorizontalOffset(pos);
    return 1;
}

int32_t CIfEdit::OnVScroll(int32_t pos, int32_t final)
{
    ScrollToTop(pos, final);
    return 1;
}

// The reverse of the revealing case in ScrollToTop: it carries the text offset back to the bar. A
// position outside the bar's range is ignored, and 0 is returned when there is no bar.
int32_t CIfEdit::OnTextScrolled()
{
    CIfScrollBar* vbar = GetVerticalBar();
    if (vbar == nullptr)
        return 0;
    const int32_t pos = -m_textOffsetY;
    if (pos >= vbar->GetMin() && pos <= vbar->GetMax() && pos != vbar->GetPos())
        vbar->SetPos(pos, 1);
    return 1;
}

// Works on the caller's copy of the caret and returns whether the code is a movement key at all,
// even if the caret stays put. Lines here are those separated by line feeds, and the column is a
// character count. Page Up and Page Down jump to the ends of the whole text.
bool CIfEdit::MoveCaret(uint32_t code, int32_t& caret) const
{
    const std::u16string_view text = View(m_text);
    const auto length = static_cast<int32_t>(text.size());
    switch (code)
    {
        case EditKeyLeft:
            caret = std::max(caret - 1, 0);
            return true;
        case EditKeyRight:
            caret = std::min(caret + 1, length);
            return true;
        case EditKeyHome:
            caret = LineStart(text, caret);
            return true;
        case EditKeyEnd:
            caret = LineEnd(text, caret);
            return true;
        case EditKeyUp:
        {
            const int32_t start = LineStart(text, caret);
            if (start == 0)
                return true;
            const int32_t previous = LineStart(text, start - 1);
            // The column is kept unless the upper line is shorter. In "ab\nwxyz" with the caret at
            // 7 the column is 4, so min(0 + 4, 2) stops at 2, the end of "ab".
            caret = std::min(previous + (caret - start), start - 1);
            return true;
        }
        case EditKeyDown:
        {
            const int32_t start = LineStart(text, caret);
            const int32_t end = LineEnd(text, caret);
            if (end >= length)
                return true;
            // In "abcd\nxy" with the caret at 3, the target is min(5 + 3, 7) = 7, the end of the
            // shorter line.
            caret = std::min(end + 1 + (caret - start), LineEnd(text, end + 1));
            return true;
        }
        case EditKeyPageUp:
            caret = 0;
            return true;
        case EditKeyPageDown:
            caret = length;
            return true;
        default:
            return false;
    }
}

// Extends the selection with Shift held and clears it otherwise. Whichever end stood at the old
// caret follows the new one: Shift+Left from 5 selects 4 to 5, and once more gives 3 to 5.
void CIfEdit::FollowCaret(int32_t before, int32_t after, bool shift)
{
    if (!shift)
    {
        m_nSelStart = 0;
        m_nSelEnd = -1;
        return;
    }
    if (m_nSelEnd <= m_nSelStart)
    {
        m_nSelStart = std::min(before, after);
        m_nSelEnd = std::max(before, after);
    }
    else if (m_nSelStart == before)
    {
        m_nSelStart = after;
    }
    else
    {
        m_nSelEnd = after;
    }
    // The moving end may pass the fixed one: with 2 to 5 selected and the caret at 5, Shift+Home
    // on the first line sets the end to 0, and the swap makes it 0 to 2. When both ends meet, the
    // selection goes back to the cleared pair.
    if (m_nSelStart > m_nSelEnd)
        std::swap(m_nSelStart, m_nSelEnd);
    if (m_nSelStart == m_nSelEnd)
    {
        m_nSelStart = 0;
        m_nSelEnd = -1;
    }
}

// Handles one character and returns false only for Enter in a single-line field, which tells
// OnKeyDown to stop there. The digits filter comes first, so a refused character is not even
// announced to the root. The root can then veto a character by answering 0.
bool CIfEdit::TypeCharacter(char16_t character)
{
    if ((m_flags & DigitsFlag) != 0 && (character < u'0' || character > u'9'))
        return true;
    if (Notify(IfEditCharacter, character) == 0)
        return true;
    if (character == 13)
    {
        if (!IsMultiLine())
        {
            Notify(IfEditEnter, 1);
            return false;
        }
        m_nCaret = InsertText(u"\n");
        return true;
    }
    if (character >= 32 || character == 9)
    {
        const char16_t text[2] = {character, 0};
        m_nCaret = InsertText(text);
    }
    return true;
}

// The low byte of `key` is the key code and the next two bytes are characters: 0x4100 types 'A',
// while 0x25 alone is the left arrow. The IME context sees the key first and can consume it. The
// state saved at the start decides whether change notices go out at the end.
int32_t CIfEdit::OnKeyDown(uint32_t key, uint32_t flags)
{
    CRefCountedPtr<CIfEdit> hold(this);
    if (CIfImeContext* ime = CIfImeContext::GetActive(); ime != nullptr && ime->FilterKey(key, flags) != 0)
        return 1;
    const CWStr textBefore = m_text;
    const int32_t caretBefore = m_nCaret;
    const int32_t selStartBefore = m_nSelStart;
    const int32_t selEndBefore = m_nSelEnd;
    const uint32_t first = (key >> 8) & 0xFFu;
    // Character bytes that are control codes other than Enter and Tab, such as 8, go to the key
    // branch and are handled by key code.
    if ((first >= 32 && first <= 255) || first == 13 || first == 9)
    {
        if (m_nCaret < 0 || (m_flags & ReadOnlyFlag) != 0)
            return 0;
        const uint32_t second = (key >> 16) & 0xFFu;
        for (uint32_t byte : {first, second})
        {
            if (byte == 0)
                continue;
            if (!TypeCharacter(AnsiToWideChar(static_cast<uint8_t>(byte))))
                return 1;
        }
    }
    else
    {
        const uint32_t code = key & 0xFFu;
        // An answer of 0 from the root suppresses the built-in action, and the key is then
        // reported as not handled.
        if (Notify(IfEditKey, static_cast<int32_t>(code)) == 0)
            return 0;
        const bool shift = (flags & InputFlag::Shift) != 0;
        const bool ctrl = (flags & InputFlag::Ctrl) != 0;
        const bool editable = IsEditable();
        int32_t caret = m_nCaret;
        if (caret >= 0 && MoveCaret(code, caret) && caret != m_nCaret)
        {
            FollowCaret(m_nCaret, caret, shift);
            m_nCaret = caret;
        }
        else if (caret >= 0 && MoveCaret(code, caret) && !shift)
        {
            m_nSelStart = 0;
            m_nSelEnd = -1;
        }
        if (code == EditKeyDelete && editable)
        {
            // Shift+Delete is a cut when something is selected. Without a selection Delete removes
            // the character after the caret and does nothing at the end of the text.
            if (shift && HasSelection())
                CopyToClipboard();
            if (HasSelection())
                DeleteSelection();
            else if (m_nCaret < m_text.GetLength())
                m_text = CWStr((std::u16string(View(m_text)).erase(static_cast<size_t>(m_nCaret), 1)).c_str());
        }
        else if (code == EditKeyInsert)
        {
            // Insert alone changes nothing.
            if (ctrl && HasSelection())
                CopyToClipboard();
            if (shift && editable)
            {
                DeleteSelection();
                PasteFromClipboard();
            }
        }
        else if (code == EditKeyBackspace && editable && m_nCaret > 0)
        {
            if (HasSelection())
            {
                DeleteSelection();
            }
            else
            {
                m_text = CWStr((std::u16string(View(m_text)).erase(static_cast<size_t>(m_nCaret - 1), 1)).c_str());
                --m_nCaret;
            }
        }
        else if (ctrl && !shift && code == EditKeyC)
        {
            CopyToClipboard();
        }
        else if (ctrl && !shift && code == EditKeyX && editable && HasSelection())
        {
            CopyToClipboard();
            DeleteSelection();
        }
        else if (ctrl && !shift && code == EditKeyV && editable)
        {
            DeleteSelection();
            PasteFromClipboard();
        }
        else if (ctrl && !shift && code == EditKeyA && m_text.GetLength() > 0)
        {
            // Selecting everything also works without a caret; a field that has one gets it moved
            // to the end.
            m_nSelStart = 0;
            m_nSelEnd = m_text.GetLength();
            if (m_nCaret >= 0)
                m_nCaret = m_nSelEnd;
        }
    }
    const bool textChanged = View(textBefore) != View(m_text);
    // A change of selection alone still notifies and redraws but does not scroll, as neither text
    // nor caret moved.
    if (textChanged || caretBefore != m_nCaret || selStartBefore != m_nSelStart || selEndBefore != m_nSelEnd)
    {
        if (textChanged || caretBefore != m_nCaret)
            UpdateScrolling(false);
        Notify(IfEditChanged, 0);
        Update();
        Notify(IfEditUpdated, 0);
    }
    return 1;
}

// Returns the text index nearest to a point. The laid-out caption is asked first; otherwise the
// line is found from the vertical offset and the characters are measured with the font. Returns -1
// outside the control's rectangle or without a font.
int32_t CIfEdit::HitIndex(int32_t x, int32_t y)
{
    const int32_t found = TextIndexFromPoint(*this, x, y);
    if (found >= 0)
        return found;
    // Before the caption is laid out, or below its last line: measure with the font.
    CIfFont* font = Font();
    if (font == nullptr)
        return -1;
    SIfRect client;
    GetClientRect(client);
    if (x < m_rect.left || x >= m_rect.right || y < m_rect.top || y >= m_rect.bottom)
        return -1;
    const std::u16string_view text = View(*GetCaption());
    const int32_t wanted = std::max((y - client.top + m_vOffset) / LineHeight(), 0);
    int32_t start = 0;
    // Stops at the last line when the point lies below the text, so such a click lands on that
    // line.
    for (int32_t line = 0; line < wanted; ++line)
    {
        const int32_t end = LineEnd(text, start);
        if (end >= static_cast<int32_t>(text.size()))
            break;
        start = end + 1;
    }
    const int32_t end = LineEnd(text, start);
    int32_t left = client.left - m_hOffset;
    for (int32_t i = start; i < end; ++i)
    {
        const int32_t advance = FontAdvance(font, text[static_cast<size_t>(i)]);
        // The middle of a character decides the side: for one that starts at 10 and is 10 wide, x
        // = 14 gives the index before it and x = 16 the index after it.
        if (x < left + advance / 2)
            return i;
        left += advance;
    }
    return end;
}

int32_t CIfEdit::OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    CRefCountedPtr<CIfEdit> hold(this);
    if (m_pFocusChild != nullptr)
        return m_pFocusChild->OnLButtonDown(x, y, flags);
    // Read before SetFocus, which would make the field look focused already and lose the
    // difference between a first click and a later one.
    const bool hadFocus = (m_flags & HasFocusFlag) != 0;
    SetFocus(1);
    if (m_nCaret < 0 || (m_flags & (DisabledFlag | ReadOnlyFlag)) != 0)
        return 0;
    const int32_t index = HitIndex(x, y);
    if (index < 0)
        return 0;
    m_nCaret = index;
    // The first click into a single-line field selects its whole text unless a selection exists,
    // while the caret goes to the clicked place. An empty text yields the cleared pair, not 0 to
    // 0.
    if (!hadFocus && !IsMultiLine() && !HasSelection())
    {
        m_nSelStart = 0;
        m_nSelEnd = m_text.GetLength() > 0 ? m_text.GetLength() : -1;
    }
    else if (hadFocus)
    {
        // A click in a focused field moves the caret and drops the selection.
        m_nSelStart = 0;
        m_nSelEnd = -1;
    }
    Update();
    if (CIfImeContext* ime = CIfImeContext::GetActive())
        ime->PlaceWindows();
    return 1;
}

int32_t CIfEdit::OnLButtonClick(int32_t x, int32_t y, uint32_t)
{
    if (m_parent == nullptr || m_parent->GetFocusControl() != this)
        return 0;
    // Packs y into the upper and x into the lower 16 bits: x = 300, y = 20 gives 0x0014012C. The
    // mask keeps the sign bits of a negative x out of the y half.
    Notify(IfEditClicked, static_cast<int32_t>(static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu)));
    return 1;
}

int32_t CIfEdit::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    if (m_pFocusChild != nullptr)
        return m_pFocusChild->OnLButtonUp(x, y, flags);
    SetFocus(0);
    return 0;
}

// Shared by the right and middle buttons. A single-line field reports press and release at once. A
// multi-line one keeps the press to itself because it may begin a drag, and reports the release
// only if no drag scrolling took place.
int32_t CIfEdit::ButtonEvent(int32_t code, int32_t x, int32_t y, bool release)
{
    if (!IsMultiLine())
    {
        SendToRoot(code, m_id, static_cast<int32_t>(static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu)));
        return 1;
    }
    if (!release)
    {
        SetFocus(1);
        return 1;
    }
    // A left button that is still held keeps the focus state its own press set up.
    if ((GetInputState().flags & InputFlag::LeftButton) == 0)
        SetFocus(0);
    if ((m_dragState & DragScrolling) != 0)
    {
        m_dragState = 0;
        return 1;
    }
    m_dragState = 0;
    SendToRoot(code, m_id, static_cast<int32_t>(static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu)));
    return 1;
}

int32_t CIfEdit::OnRButtonDown(int32_t x, int32_t y, uint32_t)
{
    return ButtonEvent(IfEditRightDown, x, y, false);
}

int32_t CIfEdit::OnRButtonUp(int32_t x, int32_t y, uint32_t)
{
    return ButtonEvent(IfEditRightUp, x, y, true);
}

int32_t CIfEdit::OnMButtonDown(int32_t x, int32_t y, uint32_t)
{
    return ButtonEvent(IfEditMiddleDown, x, y, false);
}

int32_t CIfEdit::OnMButtonUp(int32_t x, int32_t y, uint32_t)
{
    return ButtonEvent(IfEditMiddleUp, x, y, true);
}

// Moves the bar by one line and the text with it, towards the end when the argument is not 0. At
// either end of the range it returns before redrawing.
void CIfEdit::StepVertical(int32_t towardsEnd)
{
    CIfScrollBar* vbar = GetVerticalBar();
    if (vbar == nullptr)
        return;
    const int32_t pos = std::clamp(vbar->GetPos() + (towardsEnd != 0 ? 1 : -1), vbar->GetMin(), vbar->GetMax());
    if (pos == vbar->GetPos())
        return;
    vbar->SetPos(pos, 1);
    ScrollToTop(pos, 1);
}

// In a multi-line field with focus and a vertical bar, moving with the right or middle button held
// scrolls the text. The first such move records the anchor point, and scrolling starts once the
// pointer is far enough from it. Other moves reset the drag and go to the base class.
int32_t CIfEdit::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    if (!IsMultiLine())
        return m_pFocusChild != nullptr ? m_pFocusChild->OnMouseMove(x, y, flags) : -1;
    CRefCountedPtr<CIfEdit> hold(this);
    if ((flags & (InputFlag::RightButton | InputFlag::MiddleButton)) == 0 || (m_flags & HasFocusFlag) == 0 ||
        GetVerticalBar() == nullptr)
    {
        m_dragState = 0;
        return CIfScrollText::OnMouseMove(x, y, flags);
    }
    if ((m_dragState & DragBegun) == 0)
    {
        m_ptPress[0] = static_cast<int16_t>(x);
        m_ptPress[1] = static_cast<int16_t>(y);
        m_dragState |= DragBegun;
        SetFocus(1);
        return -1;
    }
    const int32_t threshold = static_cast<int32_t>(EditDragUnits * InterfaceStyleData().unitX);
    const int32_t dx = std::abs(x - m_ptPress[0]);
    const int32_t dy = std::abs(y - m_ptPress[1]);
    if ((m_dragState & DragScrolling) == 0)
    {
        // Estimates the distance without a square root as the longer side plus half the shorter:
        // dx 8 and dy 6 count as 11, which passes a threshold of 10.
        if (std::max(dx, dy) + std::min(dx, dy) / 2 < threshold)
            return -1;
        m_dragState |= DragScrolling;
    }
    // Dragging up scrolls towards the end, as if the text were pulled along. The pointer is then
    // put back on the anchor, so each further line needs the full threshold of travel again.
    if (dy >= threshold)
        StepVertical(y >= m_ptPress[1] ? 0 : 1);
    SetMousePosition(m_ptPress[0], m_ptPress[1]);
    return 2;
}

int32_t CIfEdit::OnMouseWheel(int32_t, int32_t, int32_t delta, uint32_t)
{
    if (!IsMultiLine())
        return 0;
    CRefCountedPtr<CIfEdit> hold(this);
    // One wheel event moves one line whatever the size of delta; zero or negative goes towards the
    // end.
    StepVertical(delta <= 0 ? 1 : 0);
    return 1;
}

// Updates the focus flag and ties the parent's IME context to this edit while it has focus.
// Read-only fields are not attached. A disabled field leaves its focus flag unchanged, which
// Enable has to allow for.
int32_t CIfEdit::OnFocus(int32_t gained)
{
    CRefCountedPtr<CIfEdit> hold(this);
    if (gained == 0)
        m_dragState = 0;
    CIfScrollText::OnFocus(gained);
    if ((m_flags & DisabledFlag) == 0)
    {
        ModifyFlags(HasFocusFlag, gained);
        Update();
        HideToolTip();
        if ((m_flags & ReadOnlyFlag) == 0 && m_parent != nullptr)
        {
            if (CIfImeContext* ime = CIfImeContext::Of(m_parent))
            {
                if (gained != 0)
                    ime->Attach(this);
                else
                    ime->Detach();
            }
        }
    }
    return 1;
}

void CIfEdit::SetFocusChild(CIfWindow* child, int32_t capture)
{
    CIfScrollText::SetFocusChild(child, capture);
}

int32_t CIfEdit::Enable(int32_t enable)
{
    CRefCountedPtr<CIfEdit> hold(this);
    // Focus is given up before the disabled flag is set, because OnFocus does not clear the focus
    // flag of a disabled control.
    if (enable == 0 && (m_flags & HasFocusFlag) != 0 && m_parent != nullptr &&
        m_parent->GetFocusControl() == this)
        m_parent->SetFocusChild(nullptr, 0);
    const uint32_t before = m_flags & DisabledFlag;
    ModifyFlags(DisabledFlag, enable == 0 ? 1 : 0);
    Update();
    HideToolTip();
    // Answers the earlier state, not the new one: 1 when the control was disabled before the call.
    return before != 0 ? 1 : 0;
}
