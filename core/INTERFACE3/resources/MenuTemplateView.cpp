/*
 * Builds a tree of menu items from an extended menu template. Decode checks the header, moves to
 * the first item and hands the reader to ReadMenuLevel, which calls itself for each popup. All
 * levels share that one reader, so a submenu's items are consumed before its parent's next sibling
 * is read.
 */
#include "core/INTERFACE3/resources/MenuTemplateView.h"

#include "core/INTERFACE3/resources/ByteReader.h"
#include "core/INTERFACE3/resources/ResourceFormat.h"

namespace
{

// Reads the items of one level up to the one flagged last; answers the problem, empty when all is well.
std::string ReadMenuLevel(CByteReader& in, std::vector<SMenuItem>& items, int32_t depth)
{
    // Depth 0 is the menu itself, so depths 0 to 16 are read and 17 is refused. This bounds the
    // recursion whatever the bytes say.
    if (depth > MenuTemplateView::MaxDepth)
        return "submenus nest too deep";
    // The loop ends at the item flagged last or at a failed read; each pass consumes at least 16
    // bytes, so it cannot run forever.
    while (true)
    {
        const std::string where = "item " + std::to_string(items.size()) + " of level " + std::to_string(depth);
        SMenuItem item;
        uint16_t flags = 0;
        if (!in.AlignTo4() || !in.U32(item.type) || !in.U32(item.state) || !in.U32(item.id) || !in.U16(flags))
            return where + " runs past the template";
        if (!in.Text(item.text))
            return where + ": its text runs past the template";
        if (flags & MenuItemFlagPopup)
        {
            item.popup = true;
            if (!in.AlignTo4() || !in.U32(item.helpId))
                return where + ": its help id runs past the template";
            std::string problem = ReadMenuLevel(in, item.submenu, depth + 1);
            if (!problem.empty())
                return problem;
        }
        items.push_back(std::move(item));
        if (flags & MenuItemFlagLast)
            return {};
    }
}

} // namespace

bool MenuTemplateView::Decode(std::span<const uint8_t> bytes)
{
    m_helpId = 0;
    m_items.clear();
    m_problem.clear();
    CByteReader in(bytes);
    uint16_t version = 0;
    uint16_t offset = 0;
    if (!in.U16(version) || !in.U16(offset))
    {
        m_problem = "the header runs past the template";
        return false;
    }
    if (version != MenuTemplateVersion)
    {
        m_problem = "the template is not of the extended form";
        return false;
    }
    // The help id is read only when the offset leaves room for it; otherwise it stays 0.
    if (offset >= 4 && !in.U32(m_helpId))
    {
        m_problem = "the header runs past the template";
        return false;
    }
    // The offset counts from the end of the two header words, so offset 4 puts the first item at
    // byte 8.
    if (!in.Seek(4 + static_cast<size_t>(offset)))
    {
        m_problem = "the first item lies past the template";
        return false;
    }
    // A menu without items is the header alone.
    if (in.Remaining() == 0)
        return true;
    m_problem = ReadMenuLevel(in, m_items, 0);
    return m_problem.empty();
}
