#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "platform/AddressSpace.h"
#include "script/runtime/GuestMap.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

// The guest's 32-bit address space: one host reservation in which guest address a lies at host byte a, and a rights
// byte for every 4 KiB page of the 4 GiB guest range (zero beyond the reservation, so any 32-bit address can be
// looked up without a range check). Module code, module data, the stack and the guest heap all live here; nothing
// the guest does can touch host memory outside the reservation.
class CGuestMemory
{
public:
    enum : uint8_t
    {
        RightRead = 1,
        RightWrite = 2,
        RightExecute = 4,
        ReadWrite = RightRead | RightWrite,
        ReadExecute = RightRead | RightExecute
    };

    // Texts read from guest memory stop at this many characters.
    static constexpr uint32_t MaxTextLength = 0x10000;
    // The heap takes address space from the region allocator in arenas of at least this size.
    static constexpr uint32_t HeapArenaSize = 0x00100000;

    // Reserves the given number of bytes of guest space (rounded to pages, at most the full guest range); the stack
    // is mapped at once. IsValid() tells whether the system granted the reservation.
    explicit CGuestMemory(uint32_t reservation = guestmap::DefaultReservation);
    ~CGuestMemory();
    CGuestMemory(const CGuestMemory&) = delete;
    CGuestMemory& operator=(const CGuestMemory&) = delete;

    bool IsValid() const { return m_space.Base() != nullptr && m_rights != nullptr; }
    // First guest address past the reservation.
    uint32_t Limit() const { return m_limit; }

    // Regions: page-aligned blocks of the region range, placed first fit by address so that the same history of
    // allocations gives the same addresses on every machine. Answers 0 when there is no room.
    uint32_t AllocateRegion(uint32_t size, uint8_t rights);
    // Unmaps a region given by its start address; its bytes read as zeros when it is mapped again. False when no
    // region starts there.
    bool FreeRegion(uint32_t address);
    // Changes the rights of every page of a range that lies inside one region (a loader writes code into a
    // read+write region, then makes it read+execute).
    bool SetRights(uint32_t address, uint32_t size, uint8_t rights);

    // The guest heap: 8-byte aligned, zero-filled blocks, first fit by address. Freed blocks are reused but never
    // unmapped, so a stale guest pointer reads old bytes instead of faulting. Answers 0 when there is no room.
    uint32_t Allocate(uint32_t size);
    bool Free(uint32_t address);
    // Size of a live heap block, 0 when no block starts there.
    uint32_t BlockSize(uint32_t address) const;

    // Writes bytes on behalf of the host (loading a module), whatever the pages' rights, as long as every page is
    // mapped. False, with nothing written, otherwise.
    bool WriteInitial(uint32_t address, const void* data, uint32_t size);

    // Accesses as the guest makes them: every page touched needs the right.
    bool CanAccess(uint32_t address, uint32_t size, uint8_t rights) const
    {
        // Most accesses stay within one page: one rights byte tells.
        if (size != 0 && size <= guestmap::PageSize - (address & (guestmap::PageSize - 1)) && IsValid())
        {
            const uint8_t have = m_rights[address >> guestmap::PageShift];
            return have != 0 && (have & rights) == rights;
        }
        return CanAccessPages(address, size, rights);
    }
    bool Read(uint32_t address, void* out, uint32_t size) const;
    bool Write(uint32_t address, const void* data, uint32_t size);
    bool Load8(uint32_t address, uint8_t& value) const { return LoadValue(address, value); }
    bool Load16(uint32_t address, uint16_t& value) const { return LoadValue(address, value); }
    bool Load32(uint32_t address, uint32_t& value) const { return LoadValue(address, value); }
    bool Store8(uint32_t address, uint8_t value) { return StoreValue(address, value); }
    bool Store16(uint32_t address, uint16_t value) { return StoreValue(address, value); }
    bool Store32(uint32_t address, uint32_t value) { return StoreValue(address, value); }

    // Zero-terminated texts: null for address 0; otherwise the characters up to the terminator, the first
    // unreadable byte or MaxTextLength characters, whichever comes first.
    std::optional<CStr> ReadNarrow(uint32_t address) const;
    std::optional<CWStr> ReadWide(uint32_t address) const;

    // For the processor: host byte of guest address 0, and the rights byte of every guest page.
    uint8_t* Host() const { return m_space.Base(); }
    const uint8_t* PageRights() const { return m_rights; }
    uint8_t RightsAt(uint32_t address) const { return m_rights[address >> guestmap::PageShift]; }
    // Grows whenever code pages may have changed (a region freed, rights taken from executable pages, bytes
    // written into them): decoded code older than this must be dropped.
    uint32_t CodeGeneration() const { return m_codeGeneration; }
    const uint32_t* CodeGenerationCounter() const { return &m_codeGeneration; }

private:
    template <typename T>
    bool LoadValue(uint32_t address, T& value) const
    {
        if (!CanAccess(address, sizeof(T), RightRead))
            return false;
        std::memcpy(&value, Host() + address, sizeof(T));
        return true;
    }
    template <typename T>
    bool StoreValue(uint32_t address, T value)
    {
        if (!CanAccess(address, sizeof(T), RightWrite))
            return false;
        std::memcpy(Host() + address, &value, sizeof(T));
        return true;
    }

    bool CanAccessPages(uint32_t address, uint32_t size, uint8_t rights) const;
    bool IsMapped(uint32_t address, uint32_t size) const;
    void SetPageRights(uint32_t address, uint32_t size, uint8_t rights);
    uint32_t FindRoom(uint32_t size) const;
    void AddFreeHeap(uint32_t address, uint32_t size);

    struct Region
    {
        uint32_t size = 0;
        bool heap = false;
    };

    platform::AddressSpace m_space;
    // The rights bytes live in a reservation of their own, so that the pages of the table no region ever touched
    // cost nothing.
    platform::AddressSpace m_rightsSpace;
    uint8_t* m_rights = nullptr;
    uint32_t m_limit = 0;
    uint32_t m_codeGeneration = 0;
    std::map<uint32_t, Region> m_regions;       // start -> region
    std::map<uint32_t, uint32_t> m_heapFree;    // start -> size, neighbours merged
    std::map<uint32_t, uint32_t> m_heapBlocks;  // start -> size of live blocks
};
