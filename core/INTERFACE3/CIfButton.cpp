/*
 * Turns template style bits into push buttons, check boxes, radio buttons and group boxes, and
 * runs their press, check and caption behaviour. CreateEx picks the kind and the style sets, then
 * either makes one control with an optional caption beside it or hands over to CreateGroupBox,
 * which lays out a frame, a caption and up to four top-edge pieces. Mouse and keyboard input meet
 * in the same two steps: a press sets PressedFlag and takes the parent's focus, and OnLButtonUp
 * drops both, updates the check and sends the code to the dialog. State changes go through
 * SetStateBits, so that a separate caption keeps the same state bits as its button.
 */
#include "core/INTERFACE3/CIfButton.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

namespace
{

// Template style bits of the caption's alignment.
constexpr uint32_t CentreStyle = 0x300;
// Shares bit 0x200 with CentreStyle, so the two bits must be masked and compared as a whole. A
// plain bit test would take centred text for right-aligned.
constexpr uint32_t RightStyle = 0x200;
constexpr uint32_t BottomStyle = 0x800;
constexpr uint32_t VCentreStyle = 0xC00;
// The state bits a caption takes from its button.
constexpr uint32_t SharedStateBits = CIfControl::DisabledFlag | CIfButton::PressedFlag | CIfButton::CheckedFlag |
                                     CIfControl::HiddenFlag;
// The companion style set list of a style set's normal state.
constexpr int32_t CompanionRecord = 2;

// Only the low four bits choose the kind. Values other than 0 to 4 and 9 become a group box, whose
// type is 0. Style 3 gives CheckType with AutoFlag, 0xB0000.
uint32_t TypeOfStyle(uint32_t style)
{
    switch (style & 0xF)
    {
        case 0:
            return CIfButton::PushType;
        case 1:
            return CIfButton::DefPushType;
        case 2:
            return CIfButton::CheckType;
        case 3:
            return CIfButton::CheckType | CIfButton::AutoFlag;
        case 4:
            return CIfButton::RadioType;
        case 9:
            return CIfButton::RadioType | CIfButton::AutoFlag;
        default:
            return CIfButton::GroupBoxType;
    }
}

// Expects the type already masked with TypeMask. With AutoFlag still set, a check box would match
// no case and get the group box's set.
int32_t ButtonStyleSetOf(uint32_t type)
{
    switch (type)
    {
        case CIfButton::PushType:
        case CIfButton::DefPushType:
            return StyleSets::PushButton;
        case CIfButton::CheckType:
            return StyleSets::CheckBox;
        case CIfButton::RadioType:
            return StyleSets::RadioButton;
        default:
            return StyleSets::GroupBox;
    }
}

// Entry `index` of the companion list of a style set's normal state, or null.
CIfStyleSet* CompanionStyleSet(const CIfStyleSet* set, int32_t index)
{
    if (set == nullptr)
        return nullptr;
    const uint32_t* record = FindStyleRecord(set->GetState(0), CompanionRecord);
    // The word before the record holds the number of entries in its low 16 bits, so an index at or
    // past that count has no companion. With a count of 2, indices 0 and 1 are valid.
    if (record == nullptr || static_cast<int32_t>(record[-1] & 0xFFFFu) <= index)
        return nullptr;
    return ::GetStyleSet(static_cast<int32_t>(record[index]));
}

int32_t NormalPieceWidth(const CIfStyleSet* set, int32_t piece)
{
    const CIfStyleState* state = set != nullptr ? set->GetState(0) : nullptr;
    return state != nullptr ? state->pieces[piece].destination.Width() : 0;
}

uint32_t CaptionAlignment(uint32_t style)
{
    // Style 0x200 masked with 0x300 gives right alignment and 0x300 gives centring, while 0x000
    // and 0x100 set no horizontal flag. The vertical pair works the same way with 0xC00.
    uint32_t flags = 0;
    if ((style & CentreStyle) == CentreStyle)
        flags |= CIfTextControl::CentreFlag;
    else if ((style & CentreStyle) == RightStyle)
        flags |= CIfTextControl::RightFlag;
    if ((style & VCentreStyle) == VCentreStyle)
        flags |= CIfTextControl::VCentreFlag;
    else if ((style & VCentreStyle) == BottomStyle)
        flags |= CIfTextControl::BottomFlag;
    return flags;
}

CIfFont* FontOf(const CIfStyleSet* set)
{
    const CIfStyleState* state = set != nullptr ? set->GetState(0) : nullptr;
    const std::vector<CIfFont*>& fonts = InterfaceStyleData().fonts;
    const int32_t index = state != nullptr ? state->GetFont() : -1;
    // A missing set or state gives index -1, which the range test turns into null along with
    // numbers past the font table.
    return index >= 0 && static_cast<size_t>(index) < fonts.size() ? fonts[index] : nullptr;
}

} // namespace

CIfButton::~CIfButton()
{
    ReleaseParts();
}

void CIfButton::ReleaseParts()
{
    for (CIfWindow*& edge : m_apEdge)
    {
        if (edge != nullptr)
            edge->Release();
        edge = nullptr;
    }
    if (m_pCaption != nullptr)
    {
        // The member is cleared before the release, so a call that comes back into the button
        // meanwhile finds no caption.
        CIfTextControl* caption = m_pCaption;
        m_pCaption = nullptr;
        caption->Release();
    }
}

int32_t CIfButton::IconStyleSetNumber(const CWStr& text)
{
    const CStr narrow = text.ToStr();
    const char* begin = narrow.c_str();
    char* end = nullptr;
    // Base 0 reads C prefixes: "16" and "0x10" both give 16, and "010" gives 8. Text after the
    // number is ignored, so "12 x" gives 12.
    const long value = std::strtol(begin, &end, 0);
    // An unmoved end pointer means that no digits were read. The range is tested before the table
    // lookup, so the cast and the lookup see only valid numbers.
    if (end == begin || value < 0 || value >= GetStyleSetCount() || ::GetStyleSet(static_cast<int32_t>(value)) == nullptr)
        return -1;
    return static_cast<int32_t>(value);
}

int32_t CIfButton::CreateA(const char* text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                           CIfStyleSet* styleSet)
{
    return Create(CStr(text != nullptr ? text : "").ToWStr(), style, rect, parent, id, styleSet);
}

void CIfButton::TakeCaption(CIfTextControl* caption, CIfDialog* parent)
{
    if (parent != nullptr)
    {
        // The extra reference keeps the caption alive while the parent lets go of it. The
        // reference from new stays with the button, which gives it up in Destroy or ReleaseParts.
        caption->AddRef();
        parent->RemoveControl(caption);
        parent->ApplySlideOffset(caption);
        caption->Release();
    }
    m_pCaption = caption;
}

int32_t CIfButton::CreateEx(const CWStr& text, uint32_t style, uint32_t exStyle, const SIfRect& rect,
                            CIfDialog* parent, int32_t id, CIfStyleSet* styleSet)
{
    // Carries the kind and, for automatic boxes, AutoFlag. The kind alone is split off below
    // because the comparisons need it without that flag.
    const uint32_t typeBits = TypeOfStyle(style);
    const uint32_t type = typeBits & TypeMask;
    uint32_t flags = CIfControl::StyleToFlags(style) | typeBits;
    if ((exStyle & 0x10) != 0)
        flags |= ExStyle10Flag;
    // Stays null when the caller gives a style set. A check box or radio button then keeps its
    // text as its own, and a group box gets no caption.
    CIfStyleSet* captionSet = nullptr;
    if (styleSet == nullptr)
    {
        int32_t number = ButtonStyleSetOf(type);
        if ((style & IconStyle) != 0)
        {
            // The text names the style set; a number the table does not hold keeps the kind's own.
            const int32_t named = IconStyleSetNumber(text);
            if (named >= 0)
                number = named;
        }
        else if ((style & PushLikeStyle) != 0 && (type == CheckType || type == RadioType))
            number = StyleSets::PushButton;
        styleSet = ::GetStyleSet(number);
        // Only check boxes, radio buttons and group boxes take a caption set, and not when they
        // look like push buttons or icons: those show everything on their own face.
        if ((style & (IconStyle | PushLikeStyle)) == 0 && type != PushType && type != DefPushType)
            captionSet = CompanionStyleSet(styleSet, 0);
    }
    const uint32_t createFlags = CIfControl::StyleToCreateFlags(style);
    if (type == GroupBoxType)
    {
        m_nAccel = -1;
        CreateGroupBox(text, style, flags, rect, createFlags, parent, id, styleSet, captionSet);
        return 1;
    }
    // The accelerator is read from the full text before it may move to the caption, because the
    // button is the one that answers the key.
    m_nAccel = FindAccelerator(text);
    const bool separateCaption = captionSet != nullptr && (type == CheckType || type == RadioType);
    // The button's own string stays empty when a caption control will show the text, or when the
    // text only names a style set.
    m_strText = separateCaption || (style & IconStyle) != 0 ? CWStr() : text;
    const uint32_t anchor = (style & LeftTextStyle) != 0 ? 8u : 4u;
    if (CIfControl::Create(flags | CentreFlag | VCentreFlag, rect, styleSet, parent, id, createFlags | anchor) == 0)
        return 0;
    if (separateCaption && !text.IsEmpty())
    {
        // The caption gets what the box leaves free of the whole rectangle, with a gap of one
        // pixel. With a whole width of 0 to 100 and a box at 0 to 16, it runs from 17 to 100; with
        // LeftTextStyle it ends one pixel before the box instead. If nothing is left, no caption
        // is made.
        const SIfRect whole = ToPixels(rect, parent, createFlags);
        SIfRect captionRect = whole;
        if ((style & LeftTextStyle) != 0)
            captionRect.right = m_rect.left - 1;
        else
            captionRect.left = m_rect.right + 1;
        if (captionRect.Width() > 0)
        {
            auto* caption = new CIfTextControl;
            // Taken from m_flags after creation, so that a button made disabled or hidden starts
            // with a caption in the same state.
            const uint32_t captionFlags =
                (m_flags & SharedStateBits) | (m_flags & GroupFlag) | CaptionAlignment(style);
            caption->Create(text, captionFlags, captionRect, captionSet, parent, 0, PixelRect);
            TakeCaption(caption, parent);
        }
    }
    return 1;
}

void CIfButton::CreateGroupBox(const CWStr& text, uint32_t style, uint32_t flags, const SIfRect& rectIn,
                               uint32_t createFlags, CIfDialog* parent, int32_t id, CIfStyleSet* boxSet,
                               CIfStyleSet* captionSet)
{
    const SIfRect rect = ToPixels(rectIn, parent, createFlags);
    CIfStyleSet* lineSet = CompanionStyleSet(boxSet, 1);
    CIfStyleSet* leftSet = CompanionStyleSet(boxSet, 2);
    CIfStyleSet* rightSet = CompanionStyleSet(boxSet, 3);
    const int32_t lineHeight = lineSet != nullptr ? lineSet->FixedHeight() : 0;
    const bool hasCaption = captionSet != nullptr && !text.IsEmpty();
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    if (hasCaption)
    {
        const uint64_t size = MeasureMarkupText(text.c_str(), CaptionFormat::LiteralAmpersand, FontOf(captionSet), 0);
        textWidth = TextSizeWidth(size);
        textHeight = TextSizeHeight(size);
    }
    m_strText = CWStr();
    SIfRect boxRect = rect;
    boxRect.top += textHeight / 2 + lineHeight;
    CIfControl::Create(flags, boxRect, boxSet, parent, id, PixelRect);
    // The caption's middle lies on the top-edge line.
    const int32_t lineMiddle = rect.top + textHeight / 2 + lineHeight / 2;
    // The bottom is the top plus the full height, not the middle plus half of it, so that an odd
    // height loses no pixel: 15 gives 7 above the middle and 8 below.
    SIfRect captionRect{0, lineMiddle - textHeight / 2, 0, lineMiddle - textHeight / 2 + textHeight};
    // Left and right captions are set in by twice the width of the frame's side piece. With the
    // left side at 10 and a piece 6 wide, the text starts at 22.
    if ((style & CentreStyle) == CentreStyle)
        captionRect.left = rect.left + (rect.Width() - textWidth) / 2;
    else if ((style & CentreStyle) == RightStyle)
        captionRect.left = rect.right - 2 * NormalPieceWidth(boxSet, CIfStyleState::PieceRight) - textWidth;
    else
        captionRect.left = rect.left + 2 * NormalPieceWidth(boxSet, CIfStyleState::PieceLeft);
    captionRect.right = captionRect.left + textWidth;
    if (hasCaption)
    {
        auto* caption = new CIfTextControl;
        const uint32_t captionFlags = CIfControl::StyleToFlags(style) | CentreFlag | VCentreFlag;
        caption->Create(text, captionFlags, captionRect, captionSet, parent, 0, PixelRect);
        TakeCaption(caption, parent);
    }
    SIfRect client;
    GetClientRect(client);
    const int32_t edgeTop = lineMiddle - lineHeight / 2;
    // Slots 0 and 1 are the left and right corners, 2 and 3 the line on either side of the
    // caption; without a caption slot 2 takes the whole line. A missing style set, an empty span
    // or a failed creation leaves the slot null, which GetChild skips.
    auto makeEdge = [this, edgeTop, lineHeight](int32_t slot, int32_t left, int32_t right, CIfStyleSet* set)
    {
        if (set == nullptr || right <= left)
            return;
        auto* edge = new CIfCompanionWindow(this);
        if (edge->Create({left, edgeTop, right, edgeTop + lineHeight}, set) == 0)
        {
            edge->Release();
            return;
        }
        m_apEdge[slot] = edge;
    };
    // The set is tested here as well as in makeEdge, because its width is read before the call.
    if (leftSet != nullptr)
        makeEdge(0, m_rect.left, m_rect.left + leftSet->FixedWidth(), leftSet);
    if (rightSet != nullptr)
        makeEdge(1, m_rect.right - rightSet->FixedWidth(), m_rect.right, rightSet);
    if (hasCaption)
    {
        makeEdge(2, client.left, captionRect.left, lineSet);
        makeEdge(3, captionRect.right, client.right, lineSet);
    }
    else
        makeEdge(2, client.left, client.right, lineSet);
    Update();
}

void CIfButton::SetStateBits(uint32_t bits, int32_t set)
{
    if (m_pCaption != nullptr)
        m_pCaption->ModifyFlags(bits, set);
    ModifyFlags(bits, set);
}

// The sound belongs to the visual state at the moment of the call, so callers change the state
// bits first. A missing state or a negative sound number plays nothing.
void CIfButton::PlayStateSound()
{
    if (m_styleSet == nullptr)
        return;
    const int32_t key = GetVisualState();
    const CIfStyleState* state = key >= 0 ? m_styleSet->GetState(key) : nullptr;
    if (state != nullptr && state->GetSound() >= 0)
        GetToolkitHooks().playInterfaceSound(state->GetSound());
}

// Sends no code and leaves the other radio buttons of the group alone; clearing those is done in
// OnLButtonUp.
void CIfButton::SetCheck(int32_t checked)
{
    SetStateBits(CheckedFlag, checked);
}

int32_t CIfButton::Notify(int32_t code, int32_t param)
{
    CIfWindow* root = GetRootWindow(m_parent);
    if (root == nullptr || root->IsDialog() == 0)
        return 0;
    // The cast rests on the IsDialog test above.
    return static_cast<CIfDialog*>(root)->SendMessage(code, m_id, param);
}

// The caption comes first, then the edge pieces with empty slots closed up. With no caption and
// only slots 0 and 2 filled, index 1 returns slot 2. Null marks the end.
CIfWindow* CIfButton::GetChild(int32_t index)
{
    if (m_pCaption != nullptr)
    {
        if (index == 0)
            return m_pCaption;
        --index;
    }
    for (CIfWindow* edge : m_apEdge)
    {
        if (edge == nullptr)
            continue;
        if (index == 0)
            return edge;
        --index;
    }
    return nullptr;
}

int32_t CIfButton::HitTest(int32_t x, int32_t y)
{
    if ((m_flags & DisabledFlag) != 0 || GetType() == GroupBoxType)
        return 0;
    if (m_pCaption != nullptr && (GetType() == CheckType || GetType() == RadioType))
    {
        if ((m_flags & HiddenFlag) != 0 || m_blocks.empty())
            return 0;
        // Box and caption act as one target: their joint width, including the gap between them,
        // and the caption's height. The right and bottom sides are outside.
        const SIfRect& caption = m_pCaption->GetRect();
        const int32_t left = std::min(m_rect.left, caption.left);
        const int32_t right = std::max(m_rect.right, caption.right);
        return x >= left && x < right && y >= caption.top && y < caption.bottom ? 1 : 0;
    }
    return CIfControl::HitTest(x, y);
}

int32_t CIfButton::OnMouseMove(int32_t x, int32_t y, uint32_t /*flags*/)
{
    // The button holds the parent's focus from press to release. In that time the pressed look
    // follows the pointer: it goes off when the pointer leaves and comes back when it returns.
    if (m_parent != nullptr && m_parent->GetFocusControl() == this)
        SetStateBits(PressedFlag, HitTest(x, y));
    return -1;
}

int32_t CIfButton::OnLButtonDown(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/)
{
    // A second press while the button is already down is accepted but plays no sound and does not
    // take the focus again.
    if ((m_flags & PressedFlag) == 0)
    {
        // The sound and the focus change run other code that may drop the last outside reference,
        // so the button holds itself until it is done.
        CRefCountedPtr<CIfButton> hold(this);
        SetStateBits(PressedFlag, 1);
        PlayStateSound();
        if (m_parent != nullptr)
            m_parent->SetFocusChild(this, 1);
    }
    return 1;
}

// The press and the focus end before the hit test, so a release outside the button cancels the
// click but still leaves it unpressed. After that come the check change, the sound and the code to
// the dialog, in that order, so the dialog already sees the new check.
int32_t CIfButton::OnLButtonUp(int32_t x, int32_t y, uint32_t /*flags*/)
{
    CRefCountedPtr<CIfButton> hold(this);
    SetStateBits(PressedFlag, 0);
    if (m_parent != nullptr)
        m_parent->SetFocusChild(nullptr, 0);
    if (HitTest(x, y) == 0)
        return 1;
    // Without AutoFlag the check is left as it is, and the dialog only gets the click.
    const bool automatic = (m_flags & AutoFlag) != 0;
    if (automatic && GetType() == CheckType)
        SetStateBits(CheckedFlag, (m_flags & CheckedFlag) != 0 ? 0 : 1);
    else if (automatic && GetType() == RadioType)
    {
        // A checked radio button cannot be clicked off. The dialog gets RadioAgainCode instead of
        // code 0, and no sound plays.
        if ((m_flags & CheckedFlag) != 0)
        {
            Notify(RadioAgainCode, 0);
            return 1;
        }
        if (m_parent != nullptr)
        {
            int32_t index = 0;
            m_parent->FindGroupStart(this, index);
            // The group runs from its first control up to the next one with GroupFlag. The first
            // may carry that flag itself, hence the test on i > index. With the flag on controls 3
            // and 7, the loop visits 3 to 6.
            for (int32_t i = index; i < m_parent->GetControlCount(); ++i)
            {
                auto* control = static_cast<CIfControl*>(m_parent->GetChild(i));
                if (i > index && (control->GetFlags() & GroupFlag) != 0)
                    break;
                // SetCheck sends nothing, so the dialog hears only of the button that was clicked.
                if (control != this && control->IsRadio() != 0)
                    static_cast<CIfButton*>(control)->SetCheck(0);
            }
        }
        SetStateBits(CheckedFlag, 1);
    }
    // An id of -1 means that nobody is told: the check may have changed, but there is no sound and
    // no code.
    if (m_id != -1)
    {
        PlayStateSound();
        Notify(0, 0);
    }
    return 1;
}

int32_t CIfButton::OnKeyDown(uint32_t key, uint32_t /*flags*/)
{
    // The character sits in bits 8 to 23 of the key value: 0x4100 gives 0x41, 'A', which is
    // lowered to 'a' before the comparison.
    return OnAccelerator(static_cast<char16_t>(std::towlower(static_cast<wint_t>((key >> 8) & 0xFFFFu))));
}

int32_t CIfButton::OnKeyUp(uint32_t /*key*/, uint32_t /*flags*/)
{
    // Ends a keyboard press as a mouse release at the middle of the rectangle, so that both take
    // the same path through the check change and the code.
    return OnLButtonUp((m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2, 0);
}

int32_t CIfButton::OnAccelerator(char16_t character)
{
    if ((m_flags & (DisabledFlag | HiddenFlag)) != 0)
        return 0;
    // The sign test keeps -1, no accelerator, from being cast to 0xFFFF and matching that
    // character. Enter, 13, also presses a default push button whatever its accelerator is.
    const bool accepted = (m_nAccel >= 0 && character == static_cast<char16_t>(m_nAccel)) ||
                          (character == 13 && GetType() == DefPushType);
    if (!accepted)
        return 0;
    // A repeated key while the button is down is still answered with 1, but does not start another
    // press.
    if ((m_flags & PressedFlag) == 0)
    {
        CRefCountedPtr<CIfButton> hold(this);
        SetStateBits(PressedFlag, 1);
        PlayStateSound();
        if (m_parent != nullptr)
            m_parent->SetFocusChild(this, 0);
    }
    return 1;
}

void CIfButton::Destroy()
{
    // Only the caption goes here; the edge pieces stay until the destructor calls ReleaseParts.
    if (m_pCaption != nullptr)
    {
        CIfTextControl* caption = m_pCaption;
        m_pCaption = nullptr;
        caption->Release();
    }
    CIfControl::Destroy();
}

const CWStr& CIfButton::GetText() const
{
    if (m_pCaption != nullptr)
    {
        // One string serves all captioned buttons, so the returned reference keeps its text only
        // until the next such call. Copy it to keep it.
        static CWStr shared;
        shared = m_pCaption->GetText();
        return shared;
    }
    return m_strText;
}

int32_t CIfButton::SetText(const CWStr& text)
{
    // The accelerator follows the new text even when the caption control shows it; a group box
    // never has one.
    m_nAccel = GetType() == GroupBoxType ? -1 : FindAccelerator(text);
    if (m_pCaption != nullptr)
        return m_pCaption->SetText(text);
    m_strText = text;
    Update();
    return 1;
}

int32_t CIfButton::Show(int32_t show)
{
    const int32_t answer = CIfControl::Show(show);
    if (m_pCaption != nullptr)
    {
        // Copies the flag that the base call left behind instead of trusting the argument, so that
        // caption and button cannot differ.
        m_pCaption->ModifyFlags(HiddenFlag, (m_flags & HiddenFlag) != 0 ? 1 : 0);
    }
    return answer;
}

int32_t CIfButton::Enable(int32_t enable)
{
    // Enabling as well as disabling breaks off a press under way: without the focus and
    // PressedFlag, pointer moves no longer change the button's look.
    if (m_parent != nullptr && m_parent->GetFocusControl() == this)
        m_parent->SetFocusChild(nullptr, 0);
    SetStateBits(PressedFlag, 0);
    if (m_pCaption != nullptr)
        m_pCaption->Enable(enable);
    return CIfControl::Enable(enable);
}
