/*
 * Loads a resource pack and finds its entries by type and name. Load and LoadStatic differ only in
 * who owns the bytes; both set m_bytes and the name, then run Parse. Parse first checks the header
 * and the whole directory, where one fault refuses the pack, and then decodes each entry, where a
 * fault marks only that entry. Entries keep offsets, not copies, so their bytes are always taken
 * through m_bytes.
 */
#include "core/INTERFACE3/resources/ResourcePack.h"

#include "core/INTERFACE3/resources/ByteReader.h"
#include "core/INTERFACE3/resources/DialogTemplateView.h"
#include "core/INTERFACE3/resources/MenuTemplateView.h"
#include "core/TraceLog.h"

#include <cstring>

namespace
{

// Type, name kind, a number (the smallest name), offset and size.
constexpr size_t SmallestDirectoryEntry = 2 + 2 + 4 + 4 + 4;

} // namespace

std::string DescribeResourceEntry(const SResourceEntry& entry)
{
    std::string kind = entry.type == ResourceTypeDialog ? "dialog"
                       : entry.type == ResourceTypeMenu ? "menu"
                                                        : "entry of type " + std::to_string(entry.type);
    if (entry.name.isNumber)
        return kind + " " + std::to_string(entry.name.number);
    return kind + " \"" + Utf16ToUtf8(entry.name.text) + "\"";
}

void CResourcePack::Report(std::string problem)
{
    // Traced before the move below empties the string.
    TraceLog("Resource pack %s: %s\n", m_name.c_str(), problem.c_str());
    m_problems.push_back(std::move(problem));
}

bool CResourcePack::Load(std::vector<uint8_t> bytes, std::string name)
{
    m_owned = std::move(bytes);
    // The span views the vector's own block, so it must be set after the move and m_owned must not
    // be resized while it is in use.
    m_bytes = m_owned;
    m_name = std::move(name);
    return Parse();
}

bool CResourcePack::LoadStatic(std::span<const uint8_t> bytes, std::string name)
{
    m_owned.clear();
    m_bytes = bytes;
    m_name = std::move(name);
    return Parse();
}

bool CResourcePack::Parse()
{
    m_entries.clear();
    m_problems.clear();
    // Drops entries and bytes together, so no entry is left pointing into bytes that are gone. The
    // problem list stays for the caller to read.
    const auto refuse = [this](std::string problem)
    {
        Report(std::move(problem));
        m_entries.clear();
        m_owned.clear();
        m_bytes = {};
        return false;
    };
    if (m_bytes.size() > MaxSize)
        return refuse("the pack is larger than " + std::to_string(MaxSize) + " bytes");
    CByteReader in(m_bytes);
    uint8_t magic[4] = {};
    for (uint8_t& byte : magic)
    {
        if (!in.U8(byte))
            return refuse("the header runs past the pack");
    }
    if (std::memcmp(magic, ResourcePackMagic, sizeof(magic)) != 0)
        return refuse("not a resource pack");
    uint32_t version = 0;
    uint32_t count = 0;
    if (!in.U32(version) || !in.U32(count))
        return refuse("the header runs past the pack");
    if (version != ResourcePackVersion)
        return refuse("version " + std::to_string(version) + " is not read");
    // Checked before the reserve, so a large count in a short pack cannot ask for memory out of
    // proportion: with 160 bytes left, at most 10 entries pass.
    if (count > in.Remaining() / SmallestDirectoryEntry)
        return refuse("the directory of " + std::to_string(count) + " entries runs past the pack");
    m_entries.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
    {
        const std::string where = "directory entry " + std::to_string(index);
        SResourceEntry entry;
        uint16_t kind = 0;
        if (!in.U16(entry.type) || !in.U16(kind))
            return refuse(where + " runs past the pack");
        if (kind == ResourceNameNumber)
        {
            entry.name.isNumber = true;
            if (!in.U32(entry.name.number))
                return refuse(where + " runs past the pack");
        }
        else if (kind == ResourceNameText)
        {
            uint16_t length = 0;
            if (!in.U16(length))
                return refuse(where + " runs past the pack");
            // The length counts UTF-16 units, not bytes, and no terminator is stored.
            if (length == 0 || length > ResourceNameMaxLength)
                return refuse(where + " has a name of " + std::to_string(length) + " characters");
            entry.name.text.resize(length);
            for (char16_t& c : entry.name.text)
            {
                uint16_t unit = 0;
                if (!in.U16(unit))
                    return refuse(where + ": its name runs past the pack");
                c = static_cast<char16_t>(unit);
            }
        }
        else
            return refuse(where + " has the unknown name kind " + std::to_string(kind));
        if (!in.U32(entry.offset) || !in.U32(entry.size))
            return refuse(where + " runs past the pack");
        // The offset is tested before it is subtracted, so the unsigned difference cannot wrap,
        // and no sum of offset and size is formed that could. In a pack of 100 bytes, offset 96
        // with size 8 is refused because only 4 bytes remain. Bytes() relies on this check and
        // makes none itself.
        if (entry.offset % 4 != 0 || entry.offset > m_bytes.size() || entry.size > m_bytes.size() - entry.offset)
            return refuse(where + " (" + DescribeResourceEntry(entry) + ") lies outside the pack");
        m_entries.push_back(std::move(entry));
    }
    // Runs only after the whole directory has passed. The decoded views are thrown away: only the
    // verdict is kept, and users of an entry decode its bytes again.
    for (SResourceEntry& entry : m_entries)
    {
        std::string problem;
        if (entry.type == ResourceTypeDialog)
        {
            DialogTemplateView view;
            if (!view.Decode(Bytes(entry)))
                problem = view.Problem();
        }
        else if (entry.type == ResourceTypeMenu)
        {
            MenuTemplateView view;
            if (!view.Decode(Bytes(entry)))
                problem = view.Problem();
        }
        else
            problem = "the type is not read";
        // An empty problem means the entry decoded. An unreadable one is reported, but the load
        // still succeeds.
        entry.readable = problem.empty();
        if (!entry.readable)
            Report(DescribeResourceEntry(entry) + " is unreadable: " + problem);
    }
    return true;
}

// Searches in directory order, so of duplicates the first wins, whether readable or not. The
// pointer leads into m_entries and does not outlast the next load.
const SResourceEntry* CResourcePack::Find(uint16_t type, uint32_t number) const
{
    for (const SResourceEntry& entry : m_entries)
    {
        if (entry.type == type && entry.name.isNumber && entry.name.number == number)
            return &entry;
    }
    return nullptr;
}

// An entry named by number never matches here, even when the text spells the same digits.
const SResourceEntry* CResourcePack::Find(uint16_t type, std::u16string_view name) const
{
    for (const SResourceEntry& entry : m_entries)
    {
        if (entry.type == type && !entry.name.isNumber && ResourceNamesEqual(entry.name.text, name))
            return &entry;
    }
    return nullptr;
}
