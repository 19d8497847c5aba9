/*
 * Turns the bytes of a dialog template into a header and a list of items. Decode walks one
 * CByteReader forward through header, names, title, optional font and items, since variable-length
 * fields mean each position is known only once everything before it has been read. Any failed read
 * leaves through Fail, which stores the message and supplies the false that Decode returns.
 */
#include "core/INTERFACE3/resources/DialogTemplateView.h"

#include "core/INTERFACE3/resources/ByteReader.h"

bool DialogTemplateView::Fail(std::string problem)
{
    m_problem = std::move(problem);
    return false;
}

bool DialogTemplateView::Decode(std::span<const uint8_t> bytes)
{
    // Clearing all three results first lets one view decode several templates without mixing them.
    m_header = {};
    m_items.clear();
    m_problem.clear();
    CByteReader in(bytes);
    SDialogTemplateHeader& h = m_header;
    uint16_t first = 0;
    uint16_t second = 0;
    if (!in.U16(first) || !in.U16(second))
        return Fail("the header runs past the template");
    // The second word tells the forms apart. In the plain form it is the high half of the style:
    // words 0x0040 and 0x80C8 give style 0x80C80040, whose bit 0x40 announces a font block.
    h.extended = second == DialogExtendedSignature;
    if (h.extended)
    {
        h.version = first;
        if (!in.U32(h.helpId) || !in.U32(h.exStyle) || !in.U32(h.style))
            return Fail("the header runs past the template");
    }
    else
    {
        // The plain form starts with its style.
        h.style = static_cast<uint32_t>(first) | static_cast<uint32_t>(second) << 16;
        if (!in.U32(h.exStyle))
            return Fail("the header runs past the template");
    }
    if (!in.U16(h.itemCount) || !in.I16(h.x) || !in.I16(h.y) || !in.I16(h.cx) || !in.I16(h.cy))
        return Fail("the header runs past the template");
    if (!in.NameOrNumber(h.menu) || !in.NameOrNumber(h.windowClass))
        return Fail("the menu or class runs past the template");
    if (!in.Text(h.title))
        return Fail("the title runs past the template");
    if (h.style & DialogStyleSetFont)
    {
        h.hasFont = true;
        if (!in.U16(h.font.pointSize))
            return Fail("the font runs past the template");
        if (h.extended && (!in.U16(h.font.weight) || !in.U8(h.font.italic) || !in.U8(h.font.charset)))
            return Fail("the font runs past the template");
        if (!in.Text(h.font.face))
            return Fail("the font's face runs past the template");
    }
    for (uint16_t index = 0; index < h.itemCount; ++index)
    {
        const std::string where = "item " + std::to_string(index);
        SDialogItemTemplate item;
        // Texts and creation data can end at any offset, so alignment is restored before each
        // item, not after it; the last item needs no padding behind it.
        if (!in.AlignTo4())
            return Fail(where + " starts past the template");
        bool ok = true;
        if (h.extended)
            ok = in.U32(item.helpId) && in.U32(item.exStyle) && in.U32(item.style);
        else
            ok = in.U32(item.style) && in.U32(item.exStyle);
        ok = ok && in.I16(item.x) && in.I16(item.y) && in.I16(item.cx) && in.I16(item.cy);
        if (ok && h.extended)
            ok = in.U32(item.id);
        else if (ok)
        {
            uint16_t id = 0;
            ok = in.U16(id);
            item.id = id;
        }
        if (!ok)
            return Fail(where + " runs past the template");
        if (!in.NameOrNumber(item.windowClass))
            return Fail(where + ": its class runs past the template");
        if (!in.NameOrNumber(item.title))
            return Fail(where + ": its title runs past the template");
        if (!in.U16(item.creationDataSize) || !in.Skip(item.creationDataSize))
            return Fail(where + ": its creation data run past the template");
        // Added only once complete, so an item that fails halfway never reaches the list.
        m_items.push_back(std::move(item));
    }
    return true;
}
