#pragma once

#include "core/INTERFACE3/resources/ResourceFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One entry of a resource pack: its type, its name (a number or a text) and where its bytes lie.
struct SResourceEntry
{
    uint16_t type = 0;
    SResourceName name;
    uint32_t offset = 0;
    uint32_t size = 0;
    // False when the entry's bytes do not decode as its type says: lookups then find nothing under its name.
    bool readable = false;
};

// A resource pack (".rpk"): dialog and menu templates by type and name. Loading checks the header and directory
// against the pack's bytes and decodes every entry; an entry that does not decode stays unreadable with one trace
// line naming the pack and the entry, the others remain usable.
class CResourcePack
{
public:
    // Largest pack the game reads.
    static constexpr size_t MaxSize = 16u << 20;

    CResourcePack() = default;
    // The entries' bytes may lie in the pack's own block: it moves with the pack, but is never shared by copies.
    CResourcePack(const CResourcePack&) = delete;
    CResourcePack& operator=(const CResourcePack&) = delete;
    CResourcePack(CResourcePack&&) = default;
    CResourcePack& operator=(CResourcePack&&) = default;

    // Takes a copy of the bytes. False, with one trace line naming the pack, when the header or the directory is
    // damaged; the pack is then empty.
    bool Load(std::vector<uint8_t> bytes, std::string name);
    // The same over bytes that outlive the pack (the program's own resources), without a copy.
    bool LoadStatic(std::span<const uint8_t> bytes, std::string name);

    const std::string& GetName() const { return m_name; }
    const std::vector<SResourceEntry>& Entries() const { return m_entries; }
    // The bytes of an entry of this pack.
    std::span<const uint8_t> Bytes(const SResourceEntry& entry) const
    {
        return m_bytes.subspan(entry.offset, entry.size);
    }
    // The first entry of the type with the number, or with the name (ASCII letters without regard to case); null
    // when there is none. Unreadable entries are found too.
    const SResourceEntry* Find(uint16_t type, uint32_t number) const;
    const SResourceEntry* Find(uint16_t type, std::u16string_view name) const;
    // Every fault met while loading, one line each (the trace lines' text).
    const std::vector<std::string>& Problems() const { return m_problems; }

private:
    bool Parse();
    void Report(std::string problem);

    std::vector<uint8_t> m_owned;
    std::span<const uint8_t> m_bytes;
    std::string m_name;
    std::vector<SResourceEntry> m_entries;
    std::vector<std::string> m_problems;
};

// "dialog 15531", "menu 8193", "dialog "NAME"": an entry as messages name it.
std::string DescribeResourceEntry(const SResourceEntry& entry);
