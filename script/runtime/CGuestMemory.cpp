/*
 * Manages the guest address space on two levels. Regions are page-rounded ranges found by first
 * fit in m_regions; the heap takes whole regions as arenas and splits them into blocks tracked in
 * m_heapFree and m_heapBlocks. The rights byte of a page decides whether a checked access goes
 * through, and zero means unmapped, so mapping and unmapping a region both end in SetPageRights.
 * Changes that touch executable pages there, or in WriteInitial, raise the code generation.
 */
#include "script/runtime/CGuestMemory.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr uint64_t GuestPages = uint64_t(1) << (32 - guestmap::PageShift);
constexpr uint32_t HeapAlignment = 8;
// A freed region up to this size is zeroed in place and keeps its memory, so the next region placed there (a module
// loaded again, a reload's trial) writes into pages that are already there instead of faulting every page in anew.
// Larger regions give their memory back.
constexpr uint32_t KeepCommittedLimit = 16u << 20;

// Adds PageSize - 1 and clears the low bits, which needs a power-of-two page size: with 4 KiB
// pages, 1 becomes 4096 and 4096 stays 4096. The 64-bit sum cannot wrap for a 32-bit size.
uint64_t RoundToPages(uint64_t size)
{
    return (size + guestmap::PageSize - 1) & ~uint64_t(guestmap::PageSize - 1);
}

template <typename Char>
std::vector<Char> ReadText(const CGuestMemory& memory, uint32_t address)
{
    std::vector<Char> text;
    for (uint32_t n = 0; n < CGuestMemory::MaxTextLength; ++n)
    {
        // Computed in 64 bits so that a text running up to the top of the guest range ends there
        // instead of wrapping to address 0.
        uint64_t at = uint64_t(address) + uint64_t(n) * sizeof(Char);
        Char ch = 0;
        if (at + sizeof(Char) > 0x100000000ull || !memory.Read(static_cast<uint32_t>(at), &ch, sizeof(Char)) ||
            ch == 0)
            break;
        text.push_back(ch);
    }
    return text;
}

} // namespace

CGuestMemory::CGuestMemory(uint32_t reservation)
{
    if (!m_rightsSpace.Reserve(GuestPages))
        return;
    m_rights = m_rightsSpace.Base();
    uint64_t size = RoundToPages(std::clamp<uint64_t>(reservation, guestmap::RegionBase + HeapArenaSize,
                                                      guestmap::RegionLimit));
    if (!m_space.Reserve(size))
        return;
    m_limit = static_cast<uint32_t>(size);
    SetPageRights(guestmap::StackBase, guestmap::StackSize, ReadWrite);
}

CGuestMemory::~CGuestMemory() = default;

void CGuestMemory::SetPageRights(uint32_t address, uint32_t size, uint8_t rights)
{
    uint32_t first = address >> guestmap::PageShift;
    uint32_t count = static_cast<uint32_t>(RoundToPages(size) >> guestmap::PageShift);
    bool code = (rights & RightExecute) != 0;
    for (uint32_t page = first; page < first + count; ++page)
    {
        // The old rights must be looked at before they are overwritten: taking execute away counts
        // as a code change just as granting it does.
        code = code || (m_rights[page] & RightExecute) != 0;
        m_rights[page] = rights;
    }
    if (code)
        ++m_codeGeneration;
}

uint32_t CGuestMemory::FindRoom(uint32_t size) const
{
    // candidate moves to the end of each region passed. The map is in address order, so the first
    // gap wide enough is also the lowest.
    uint64_t candidate = guestmap::RegionBase;
    for (const auto& [start, region] : m_regions)
    {
        if (start >= candidate + size)
            break;
        candidate = uint64_t(start) + region.size;
    }
    return candidate + size <= m_limit ? static_cast<uint32_t>(candidate) : 0;
}

uint32_t CGuestMemory::AllocateRegion(uint32_t size, uint8_t rights)
{
    if (!IsValid() || size == 0 || size > m_limit)
        return 0;
    uint32_t pages = static_cast<uint32_t>(RoundToPages(size));
    uint32_t address = FindRoom(pages);
    if (address == 0)
        return 0;
    m_regions[address] = Region{pages, false};
    SetPageRights(address, pages, rights);
    return address;
}

bool CGuestMemory::FreeRegion(uint32_t address)
{
    auto found = m_regions.find(address);
    if (found == m_regions.end() || found->second.heap)
        return false;
    SetPageRights(address, found->second.size, 0);
    if (found->second.size <= KeepCommittedLimit)
        std::memset(Host() + address, 0, found->second.size);
    else
        m_space.Discard(address, found->second.size);
    m_regions.erase(found);
    return true;
}

bool CGuestMemory::SetRights(uint32_t address, uint32_t size, uint8_t rights)
{
    // upper_bound gives the first region starting past the address, so the one before it is the
    // only one that can contain the range.
    auto after = m_regions.upper_bound(address);
    if (after == m_regions.begin() || size == 0)
        return false;
    const auto& [start, region] = *std::prev(after);
    if (region.heap || uint64_t(address) + size > uint64_t(start) + region.size)
        return false;
    // Rights cover whole pages, so the range grows outwards: with 4 KiB pages, address 0x1010 and
    // size 0x1000 give first 0x1000 and length 0x1010, which SetPageRights rounds to two pages.
    uint32_t first = address & ~(guestmap::PageSize - 1);
    SetPageRights(first, static_cast<uint32_t>(uint64_t(address) + size - first), rights);
    return true;
}

// Merges with the following block first, then with the one before. With 0x10 bytes free at 0x100
// and at 0x120, adding 0x10 at 0x110 absorbs the later block (size 0x20) and grows the earlier one
// to 0x30.
void CGuestMemory::AddFreeHeap(uint32_t address, uint32_t size)
{
    auto next = m_heapFree.lower_bound(address);
    if (next != m_heapFree.end() && address + size == next->first)
    {
        size += next->second;
        next = m_heapFree.erase(next);
    }
    if (next != m_heapFree.begin())
    {
        auto before = std::prev(next);
        if (before->first + before->second == address)
        {
            before->second += size;
            return;
        }
    }
    m_heapFree[address] = size;
}

uint32_t CGuestMemory::Allocate(uint32_t size)
{
    if (size > m_limit)
        return 0;
    // Rounds up to a multiple of 8, so 13 becomes 16; the maximum gives a request for 0 bytes a
    // block and address of its own.
    uint32_t need = std::max<uint32_t>(HeapAlignment, (size + HeapAlignment - 1) & ~(HeapAlignment - 1));
    auto fit = std::find_if(m_heapFree.begin(), m_heapFree.end(), [need](const auto& block)
                            { return block.second >= need; });
    if (fit == m_heapFree.end())
    {
        uint32_t arenaSize = static_cast<uint32_t>(RoundToPages(std::max(need, HeapArenaSize)));
        uint32_t arena = AllocateRegion(arenaSize, ReadWrite);
        if (arena == 0)
            return 0;
        // From here on FreeRegion and SetRights refuse the arena, so its blocks cannot lose their
        // pages.
        m_regions[arena].heap = true;
        AddFreeHeap(arena, arenaSize);
        // Searched again rather than using the arena's start, since the new arena may have merged
        // with a free block just below it.
        fit = std::find_if(m_heapFree.begin(), m_heapFree.end(), [need](const auto& block)
                           { return block.second >= need; });
    }
    uint32_t address = fit->first;
    uint32_t left = fit->second - need;
    m_heapFree.erase(fit);
    if (left != 0)
        m_heapFree[address + need] = left;
    m_heapBlocks[address] = need;
    std::memset(Host() + address, 0, need);
    return address;
}

bool CGuestMemory::Free(uint32_t address)
{
    auto found = m_heapBlocks.find(address);
    if (found == m_heapBlocks.end())
        return false;
    AddFreeHeap(address, found->second);
    m_heapBlocks.erase(found);
    return true;
}

uint32_t CGuestMemory::BlockSize(uint32_t address) const
{
    auto found = m_heapBlocks.find(address);
    return found == m_heapBlocks.end() ? 0 : found->second;
}

bool CGuestMemory::IsMapped(uint32_t address, uint32_t size) const
{
    if (size == 0)
        return true;
    if (!IsValid())
        return false;
    // The last byte is compared, not the end, so a range may finish exactly at the top: 0xFFFFF000
    // with size 0x1000 gives 0xFFFFFFFF.
    uint64_t last = uint64_t(address) + size - 1;
    if (last > 0xFFFFFFFFull)
        return false;
    for (uint64_t page = address >> guestmap::PageShift; page <= (last >> guestmap::PageShift); ++page)
    {
        if (m_rights[page] == 0)
            return false;
    }
    return true;
}

bool CGuestMemory::WriteInitial(uint32_t address, const void* data, uint32_t size)
{
    if (!IsMapped(address, size))
        return false;
    if (size == 0)
        return true;
    std::memcpy(Host() + address, data, size);
    // One executable page is enough to make decoded code stale, so the counter rises at most once
    // per write.
    for (uint32_t page = address >> guestmap::PageShift; page <= (address + size - 1) >> guestmap::PageShift; ++page)
    {
        if ((m_rights[page] & RightExecute) != 0)
        {
            ++m_codeGeneration;
            break;
        }
    }
    return true;
}

bool CGuestMemory::CanAccessPages(uint32_t address, uint32_t size, uint8_t rights) const
{
    if (size == 0)
        return true;
    if (!IsValid())
        return false;
    uint64_t last = uint64_t(address) + size - 1;
    if (last > 0xFFFFFFFFull)
        return false;
    for (uint64_t page = address >> guestmap::PageShift; page <= (last >> guestmap::PageShift); ++page)
    {
        uint8_t have = m_rights[page];
        // The test for 0 refuses unmapped pages even when the caller asks for no right at all.
        if (have == 0 || (have & rights) != rights)
            return false;
    }
    return true;
}

bool CGuestMemory::Read(uint32_t address, void* out, uint32_t size) const
{
    if (!CanAccess(address, size, RightRead))
        return false;
    if (size != 0)
        std::memcpy(out, Host() + address, size);
    return true;
}

bool CGuestMemory::Write(uint32_t address, const void* data, uint32_t size)
{
    if (!CanAccess(address, size, RightWrite))
        return false;
    if (size != 0)
        std::memcpy(Host() + address, data, size);
    return true;
}

std::optional<CStr> CGuestMemory::ReadNarrow(uint32_t address) const
{
    if (address == 0)
        return std::nullopt;
    std::vector<char> text = ReadText<char>(*this, address);
    // The added zero gives the string its terminator and data() an element to point to when the
    // text is empty; the length passed on leaves it out.
    text.push_back(0);
    return CStr(text.data(), static_cast<int32_t>(text.size() - 1));
}

std::optional<CWStr> CGuestMemory::ReadWide(uint32_t address) const
{
    if (address == 0)
        return std::nullopt;
    std::vector<char16_t> text = ReadText<char16_t>(*this, address);
    text.push_back(0);
    return CWStr(text.data(), static_cast<int32_t>(text.size() - 1));
}
