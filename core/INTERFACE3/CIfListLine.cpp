/*
 * Turns a list line's flag word into its look and caption format, and updates the line only when
 * its selection or offset really changes.
 */
#include "core/INTERFACE3/CIfListLine.h"

#include "core/INTERFACE3/TextMeasure.h"

int32_t CIfListLine::GetVisualState()
{
    // The mask drops HiddenFlag, AlwaysFlag and the two caption flags, so only the low 14 bits
    // choose the look.
    return (m_flags & HiddenFlag) != 0 ? -1 : static_cast<int32_t>(m_flags & 0x3FFFu);
}

uint32_t CIfListLine::GetCaptionFormat()
{
    uint32_t format = CaptionFormat::AlignTop | CaptionFormat::LiteralAmpersand | CaptionFormat::NoLineBreaks;
    if ((m_flags & MarkupFlag) != 0)
        format |= CaptionFormat::Tags;
    format |= (m_flags & RightAlignedFlag) != 0 ? CaptionFormat::AlignRight : CaptionFormat::AlignLeft;
    return format;
}

void CIfListLine::SetSelected(int32_t selected)
{
    const uint32_t next = selected != 0 ? m_flags & ~NotSelectedFlag : m_flags | NotSelectedFlag;
    if (next == m_flags)
        return;
    m_flags = next;
    Update();
}

void CIfListLine::SetOffset(int32_t offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    Update();
}
