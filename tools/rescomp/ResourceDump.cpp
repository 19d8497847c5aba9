/*
 * Turns a loaded pack into readable text, one block for each entry. The entry's own line comes
 * first; a dialog or menu is then decoded from its bytes by a view and its fields follow, while an
 * entry of another type gets no more than that line. What a view holds is printed even if decoding
 * failed, with the reason after it, so a damaged template still shows how far it could be read.
 * Menus are written by recursion, one level of indent for each submenu.
 */
#include "tools/rescomp/ResourceDump.h"

#include "core/INTERFACE3/resources/DialogTemplateView.h"
#include "core/INTERFACE3/resources/MenuTemplateView.h"

#include <cstdio>

namespace
{

std::string Hex(uint32_t value)
{
    // Room for the longest result: "0x", eight digits and the closing zero take 11 characters.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Puts text in quotes as UTF-8, with a backslash before quotes and backslashes and a line feed
// written as \n, so that one value stays on one line and its end can be told. Other control
// characters pass through unchanged.
std::string Quoted(std::u16string_view text)
{
    std::string out = "\"";
    for (char c : Utf16ToUtf8(text))
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string NameOrNumber(const SResourceName& name)
{
    return name.isNumber ? "#" + std::to_string(name.number) : Quoted(name.text);
}

// Differs from NameOrNumber in the numeric form: a control class given by number 0x80 reads "atom
// 0x80", where NameOrNumber would write "#128".
std::string ClassText(const SResourceName& name)
{
    return name.isNumber ? "atom " + Hex(name.number) : Quoted(name.text);
}

// Writes the items in order, each one followed directly by its submenu one level deeper; an item
// without a submenu ends the recursion with an empty list. The indent is 2 * depth + 2 spaces, so
// top items get 2, beneath the entry's line, and their children get 4.
void DumpMenuLevel(std::string& out, const std::vector<SMenuItem>& items, int32_t depth)
{
    const std::string indent(static_cast<size_t>(2 * depth + 2), ' ');
    for (const SMenuItem& item : items)
    {
        out += indent + (item.popup ? "popup " : "item ") + Quoted(item.text) + " id " + std::to_string(item.id) +
               " type " + Hex(item.type) + " state " + Hex(item.state);
        if (item.type & MenuTypeSeparator)
            out += " (separator)";
        if (item.popup)
            out += " help " + std::to_string(item.helpId);
        out += "\n";
        DumpMenuLevel(out, item.submenu, depth + 1);
    }
}

} // namespace

std::string DumpResourcePack(const CResourcePack& pack)
{
    std::string out = "pack " + pack.GetName() + ": " + std::to_string(pack.Entries().size()) + " entries\n";
    for (const SResourceEntry& entry : pack.Entries())
    {
        out += DescribeResourceEntry(entry) + ": " + std::to_string(entry.size) + " bytes at " +
               std::to_string(entry.offset) + "\n";
        if (entry.type == ResourceTypeDialog)
        {
            DialogTemplateView view;
            // The result is kept rather than acted on at once: the header and the items decoded so
            // far are printed first, and the problem is added after them.
            const bool ok = view.Decode(pack.Bytes(entry));
            const SDialogTemplateHeader& h = view.Header();
            out += std::string("  ") + (h.extended ? "extended" : "plain") + " style " + Hex(h.style) + " exStyle " +
                   Hex(h.exStyle) + " help " + std::to_string(h.helpId) + " rect " + std::to_string(h.x) + " " +
                   std::to_string(h.y) + " " + std::to_string(h.cx) + " " + std::to_string(h.cy) + " items " +
                   std::to_string(h.itemCount) + "\n";
            out += "  menu " + NameOrNumber(h.menu) + " class " + NameOrNumber(h.windowClass) + " title " +
                   Quoted(h.title) + "\n";
            if (h.hasFont)
                out += "  font " + std::to_string(h.font.pointSize) + " " + Quoted(h.font.face) + " weight " +
                       std::to_string(h.font.weight) + " italic " + std::to_string(h.font.italic) + " charset " +
                       std::to_string(h.font.charset) + "\n";
            for (size_t i = 0; i < view.Items().size(); ++i)
            {
                const SDialogItemTemplate& item = view.Items()[i];
                out += "  item " + std::to_string(i) + ": id " + std::to_string(item.id) + " class " +
                       ClassText(item.windowClass) + " style " + Hex(item.style) + " exStyle " + Hex(item.exStyle) +
                       " help " + std::to_string(item.helpId) + " rect " + std::to_string(item.x) + " " +
                       std::to_string(item.y) + " " + std::to_string(item.cx) + " " + std::to_string(item.cy) +
                       " title " + NameOrNumber(item.title) + " data " + std::to_string(item.creationDataSize) + "\n";
            }
            if (!ok)
                out += "  unreadable: " + view.Problem() + "\n";
        }
        else if (entry.type == ResourceTypeMenu)
        {
            MenuTemplateView view;
            const bool ok = view.Decode(pack.Bytes(entry));
            out += "  help " + std::to_string(view.HelpId()) + "\n";
            DumpMenuLevel(out, view.Items(), 0);
            if (!ok)
                out += "  unreadable: " + view.Problem() + "\n";
        }
    }
    return out;
}
