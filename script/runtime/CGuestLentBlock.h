#pragma once

#include <cstdint>
#include <vector>

class CGuestMemory;

// A block of bytes the engine lends to scripts in the guest heap: written when a script first asks and kept while
// the bytes stay the same, so the address a script holds reads them until they change. New bytes free the old
// block; the guest heap reuses freed blocks and never unmaps them, so an address kept from before reads stale bytes
// and never faults.
//
// The block is only ever touched through the memory the current caller passes in, and only while it still holds
// the bytes written there: a block of another memory, or one a script wrote over, is left alone, never freed.
class CGuestLentBlock
{
public:
    CGuestLentBlock() = default;
    CGuestLentBlock(const CGuestLentBlock&) = delete;
    CGuestLentBlock& operator=(const CGuestLentBlock&) = delete;
    CGuestLentBlock(CGuestLentBlock&&) noexcept = default;
    CGuestLentBlock& operator=(CGuestLentBlock&&) noexcept = default;

    // The guest address of a block holding the bytes: the block held when it still holds them (and `renew` is
    // false), else a new one. 0 without memory or when the heap has no room.
    uint32_t Answer(CGuestMemory* memory, std::vector<uint8_t> bytes, bool renew = false);

private:
    bool Holds(const CGuestMemory& memory) const;

    CGuestMemory* m_memory = nullptr;
    uint32_t m_address = 0;
    // The block as written.
    std::vector<uint8_t> m_bytes;
};
