/*
 * Turns the dialogs and menus of a compiled script into binary templates, packs them behind a
 * directory, and prints such bytes as C++ source. Each template is built in a stream of its own,
 * whose running byte count drives the padding. The pack needs the finished templates first,
 * because its directory states their offsets and sizes ahead of the data. Templates start on
 * 4-byte boundaries in the pack, so the alignment worked out inside each one still holds there.
 */
#include "tools/rescomp/ResourceWriter.h"

#include "core/CMemoryStream.h"
#include "core/CStream.h"

#include <cstdio>

namespace
{

// Writes a resource field by field into memory, keeping the count of bytes written for the alignment.
class CResourceStream
{
public:
    CResourceStream() : m_stream(&m_block, &m_size, CStream::ModeWrite) {}
    ~CResourceStream() { delete[] m_block; }
    CResourceStream(const CResourceStream&) = delete;
    CResourceStream& operator=(const CResourceStream&) = delete;

    void U8(uint8_t v) { m_stream.WriteByte(v), m_written += 1; }
    void U16(uint16_t v) { m_stream.WriteUShort(v), m_written += 2; }
    void I16(int16_t v) { m_stream.WriteShort(v), m_written += 2; }
    void U32(uint32_t v) { m_stream.WriteUInt(v), m_written += 4; }
    void Text(const std::u16string& text)
    {
        for (char16_t c : text)
            U16(static_cast<uint16_t>(c));
        U16(0);
    }
    // A number becomes the marker and a 16-bit value. An empty text becomes a lone zero word,
    // which dialog templates read as "none".
    void NameOrNumber(const SResourceName& name)
    {
        if (name.isNumber)
        {
            U16(ResourceNumberMarker);
            U16(static_cast<uint16_t>(name.number));
        }
        else
            Text(name.text);
    }
    // Counts from the start of this stream: at 30 bytes written it adds two zeros, at 32 none.
    void AlignTo4()
    {
        while (m_written % 4 != 0)
            U8(0);
    }
    size_t Written() const { return m_written; }

    // Closes the stream before reading the block and its size, so nothing can be written
    // afterwards; call it last and once.
    std::vector<uint8_t> Bytes()
    {
        m_stream.Close();
        return std::vector<uint8_t>(m_block, m_block + m_size);
    }

private:
    // Filled in through the stream, which holds the addresses of these two members; freed with
    // delete[] by the destructor. A copy would free the same block twice.
    uint8_t* m_block = nullptr;
    int32_t m_size = 0;
    CMemoryStream m_stream;
    size_t m_written = 0;
};

// Goes depth first: a popup's whole submenu stands between the popup and its next sibling.
void WriteMenuLevel(CResourceStream& out, const std::vector<SMenuItem>& items)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const SMenuItem& item = items[i];
        out.AlignTo4();
        out.U32(item.type);
        out.U32(item.state);
        out.U32(item.id);
        uint16_t flags = 0;
        if (item.popup)
            flags |= MenuItemFlagPopup;
        // No item count is written, so this flag alone marks the end of a level; each submenu sets
        // its own.
        if (i + 1 == items.size())
            flags |= MenuItemFlagLast;
        out.U16(flags);
        out.Text(item.text);
        if (item.popup)
        {
            // The text before it varies in length. An item at offset 8 with a five-letter text
            // ends at 8 + 14 + 12 = 34, so the help ID goes to 36.
            out.AlignTo4();
            out.U32(item.helpId);
            WriteMenuLevel(out, item.submenu);
        }
    }
}

struct SPackEntry
{
    uint16_t type;
    // Points into the script, which must outlive the entry.
    const SResourceName* name;
    std::vector<uint8_t> bytes;
};

} // namespace

std::vector<uint8_t> WriteDialogTemplate(const SDialogTemplateHeader& h, const std::vector<SDialogItemTemplate>& items)
{
    CResourceStream out;
    if (h.extended)
    {
        out.U16(h.version);
        out.U16(DialogExtendedSignature);
        out.U32(h.helpId);
        out.U32(h.exStyle);
        out.U32(h.style);
    }
    else
    {
        out.U32(h.style);
        out.U32(h.exStyle);
    }
    // Taken from the items themselves; the header's itemCount is not read.
    out.U16(static_cast<uint16_t>(items.size()));
    out.I16(h.x);
    out.I16(h.y);
    out.I16(h.cx);
    out.I16(h.cy);
    out.NameOrNumber(h.menu);
    out.NameOrNumber(h.windowClass);
    out.Text(h.title);
    // The style bit tells a reader whether font fields follow, so they are written only when it is
    // set.
    if (h.style & DialogStyleSetFont)
    {
        out.U16(h.font.pointSize);
        if (h.extended)
        {
            out.U16(h.font.weight);
            out.U8(h.font.italic);
            out.U8(h.font.charset);
        }
        out.Text(h.font.face);
    }
    for (const SDialogItemTemplate& item : items)
    {
        out.AlignTo4();
        if (h.extended)
        {
            out.U32(item.helpId);
            out.U32(item.exStyle);
            out.U32(item.style);
        }
        else
        {
            out.U32(item.style);
            out.U32(item.exStyle);
        }
        out.I16(item.x);
        out.I16(item.y);
        out.I16(item.cx);
        out.I16(item.cy);
        // The ID is 32 bits wide in the extended form and 16 in the plain one.
        if (h.extended)
            out.U32(item.id);
        else
            out.U16(static_cast<uint16_t>(item.id));
        out.NameOrNumber(item.windowClass);
        out.NameOrNumber(item.title);
        // No creation data.
        out.U16(0);
    }
    return out.Bytes();
}

std::vector<uint8_t> WriteMenuTemplate(uint32_t helpId, const std::vector<SMenuItem>& items)
{
    CResourceStream out;
    out.U16(MenuTemplateVersion);
    out.U16(MenuTemplateHeaderOffset);
    out.U32(helpId);
    WriteMenuLevel(out, items);
    return out.Bytes();
}

std::vector<uint8_t> WriteResourcePack(const SResourceScript& script)
{
    std::vector<SPackEntry> entries;
    for (const SScriptDialog& dialog : script.dialogs)
        entries.push_back({ResourceTypeDialog, &dialog.name, WriteDialogTemplate(dialog.header, dialog.items)});
    for (const SScriptMenu& menu : script.menus)
        entries.push_back({ResourceTypeMenu, &menu.name, WriteMenuTemplate(menu.helpId, menu.items)});

    // Offsets count from the start of the pack, so the first lies past the 12-byte header and the
    // whole directory. A numbered entry takes 16 bytes, one named "AB" 18. This sum must change
    // with the fields written below.
    size_t offset = 4 + 4 + 4;
    for (const SPackEntry& entry : entries)
        offset += 2 + 2 + (entry.name->isNumber ? 4 : 2 + 2 * entry.name->text.size()) + 4 + 4;
    CResourceStream out;
    for (uint8_t byte : ResourcePackMagic)
        out.U8(byte);
    out.U32(ResourcePackVersion);
    out.U32(static_cast<uint32_t>(entries.size()));
    for (const SPackEntry& entry : entries)
    {
        // Must round as AlignTo4 does in the data loop below: with the single entry "AB", 12 + 18
        // = 30 becomes 32.
        offset = (offset + 3) & ~static_cast<size_t>(3);
        out.U16(entry.type);
        if (entry.name->isNumber)
        {
            out.U16(ResourceNameNumber);
            out.U32(entry.name->number);
        }
        else
        {
            out.U16(ResourceNameText);
            // The length in UTF-16 units stands in for a terminating zero.
            out.U16(static_cast<uint16_t>(entry.name->text.size()));
            for (char16_t c : entry.name->text)
                out.U16(static_cast<uint16_t>(c));
        }
        out.U32(static_cast<uint32_t>(offset));
        out.U32(static_cast<uint32_t>(entry.bytes.size()));
        offset += entry.bytes.size();
    }
    for (const SPackEntry& entry : entries)
    {
        out.AlignTo4();
        for (uint8_t byte : entry.bytes)
            out.U8(byte);
    }
    return out.Bytes();
}

// The array is declared alignas(4) so that the offsets in the bytes are also aligned in memory.
std::string WriteResourceSource(const std::vector<uint8_t>& bytes, const std::string& function,
                                const std::string& scriptName)
{
    std::string source = "// Made by rescomp from " + scriptName +
                         " while the program is built; not to be edited.\n"
                         "#include <cstdint>\n#include <span>\n\nstd::span<const uint8_t> " +
                         function + "();\n\nnamespace\n{\n\nalignas(4) const uint8_t " + function + "Bytes[] = {";
    // Each "0x%02X," takes five characters and the terminating zero.
    char number[8];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        source += i % 16 == 0 ? "\n    " : " ";
        std::snprintf(number, sizeof(number), "0x%02X,", bytes[i]);
        source += number;
    }
    source += "\n};\n\n} // namespace\n\nstd::span<const uint8_t> " + function + "()\n{\n    return " + function +
              "Bytes;\n}\n";
    return source;
}
