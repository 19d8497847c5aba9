/*
 * Stores a control's text and turns its style bits into caption placement. Static creation maps a
 * template style to control flags, and GetCaptionFormat later maps those flags to format bits.
 * Statics also use a flag to decide whether the mouse can find them.
 */
#include "core/INTERFACE3/CIfTextControl.h"

#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/TextMeasure.h"

int32_t CIfTextControl::Create(const CWStr& text, uint32_t flags, const SIfRect& rect, CIfStyleSet* styleSet,
                               CIfDialog* parent, int32_t id, uint32_t createFlags)
{
    m_strText = text;
    return CIfControl::Create(flags, rect, styleSet, parent, id, createFlags);
}

// Centred placement has no bit of its own in either direction: it is the absence of the aligning
// bits. CentreFlag beats RightFlag, and BottomFlag beats VCentreFlag.
uint32_t CIfTextControl::GetCaptionFormat()
{
    uint32_t format = 0;
    if ((m_flags & CentreFlag) == 0)
        format |= (m_flags & RightFlag) != 0 ? CaptionFormat::AlignRight : CaptionFormat::AlignLeft;
    if ((m_flags & BottomFlag) != 0)
        format |= CaptionFormat::AlignBottom;
    else if ((m_flags & VCentreFlag) == 0)
        format |= CaptionFormat::AlignTop;
    if ((m_flags & WrapFlag) != 0)
        format |= CaptionFormat::WordWrap;
    if ((m_flags & TagsFlag) != 0)
        format |= CaptionFormat::Tags;
    return format;
}

int32_t CIfTextControl::SetText(const CWStr& text)
{
    m_strText = text;
    Update();
    return 1;
}

bool CIfStatic::AcceptsType(uint32_t style)
{
    const uint32_t type = style & 0x1F;
    return type == 0 || type == 1 || type == 2 || type == 12;
}

// The low five bits choose the type. Style 0x201 gives 0x48000000, which is CentreFlag with
// VCentreFlag; without 0x200 it is 0x44000000, and the caption sits at the top. Only type 0 adds
// WrapFlag.
uint32_t CIfStatic::StyleToFlags(uint32_t style)
{
    const bool centreImage = (style & CentreImageStyle) != 0;
    switch (style & 0x1F)
    {
        case 12:
            return centreImage ? 0x08000000u : 0x04000000u;
        case 2:
            return centreImage ? 0x28000000u : 0x24000000u;
        case 1:
            return centreImage ? 0x48000000u : 0x44000000u;
        case 0:
            return centreImage ? 0x0A000000u : 0x06000000u;
        default:
            return 0;
    }
}

int32_t CIfStatic::Create(const CWStr& text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                          CIfStyleSet* styleSet)
{
    if (!AcceptsType(style))
        return 0;
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(DefaultStyleSet);
    uint32_t flags = CIfControl::StyleToFlags(style) | StyleToFlags(style);
    // On a static, the template's border bit turns on tags in the text.
    if ((style & BorderStyle) != 0)
        flags |= TagsFlag;
    return CIfTextControl::Create(text, flags, rect, styleSet, parent, id, CIfControl::StyleToCreateFlags(style));
}

int32_t CIfStatic::CreateA(const char* text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                           CIfStyleSet* styleSet)
{
    // A null text becomes an empty caption.
    return Create(CStr(text != nullptr ? text : "").ToWStr(), style, rect, parent, id, styleSet);
}

uint32_t CIfStatic::GetCaptionFormat()
{
    uint32_t format = CIfTextControl::GetCaptionFormat();
    if ((m_flags & LiteralAmpersandFlag) != 0)
        format |= CaptionFormat::LiteralAmpersand;
    return format;
}

// Null lets the point fall through to whatever else is there.
CIfWindow* CIfStatic::ChildFromPoint(int32_t x, int32_t y, uint32_t /*flags*/)
{
    if ((m_flags & NotifyFlag) == 0 || (m_flags & HiddenFlag) != 0)
        return nullptr;
    return HitTest(x, y) != 0 ? this : nullptr;
}

int32_t CIfStatic::OnMouseMove(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/)
{
    return (m_flags & NotifyFlag) != 0 ? CIfDesktop::WantNotifyCursor : -1;
}
