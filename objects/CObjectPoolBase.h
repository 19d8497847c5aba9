#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// Fixed-size slots handed out from blocks of 1024 and taken back in constant time. Blocks are never given back
// while the pool lives. A new block hands out its slots in ascending order; freed slots are reused last in, first
// out; the first block (in order of creation) with a free slot always serves the next request.
class CObjectPoolBase
{
public:
    enum : uint32_t
    {
        ZeroFill = 0x1, // every slot is cleared when it is handed out
        Locked = 0x2,   // Alloc and Free take the pool's lock (pools shared between threads)
    };
    static constexpr int32_t SlotsPerBlock = 1024;
    static constexpr int32_t MaxBlocks = 1024;

    CObjectPoolBase(int32_t slotSize, uint32_t options, int32_t maxBlocks = MaxBlocks);
    ~CObjectPoolBase();
    CObjectPoolBase(const CObjectPoolBase&) = delete;
    CObjectPoolBase& operator=(const CObjectPoolBase&) = delete;

    // A free slot, or null (with a trace line) when no block has one and no block can be added.
    void* Alloc();
    // Gives a slot back; a pointer that is not a slot of this pool is refused with a trace line.
    void Free(void* slot);

    int32_t GetSlotSize() const { return m_slotSize; }
    int32_t GetBlockCount() const;
    // The most blocks the pool may hold (clamped to 0..MaxBlocks); lowering it keeps the blocks it has. Tests use it
    // to run a pool out without filling all of it.
    int32_t GetMaxBlocks() const;
    void SetMaxBlocks(int32_t maxBlocks);
    // Block and slot index of a pointer into the pool; false when it is not the start of one of its slots.
    bool Locate(const void* slot, int32_t& block, int32_t& index) const;

private:
    struct Block
    {
        uint8_t* slots;
        uint16_t* freeStack;
        int32_t freeCount;
    };

    void* AllocLocked();
    void FreeLocked(void* slot);
    bool AddBlock();
    int32_t FindBlock(const void* slot) const;

    int32_t m_slotSize;
    uint32_t m_options;
    int32_t m_maxBlocks;
    std::vector<Block> m_blocks;            // in order of creation
    std::vector<int32_t> m_blocksByAddress; // indices into m_blocks, sorted by slot address
    int32_t m_firstWithFree = 0;            // no block before this one has a free slot
    mutable std::mutex m_mutex;
};
