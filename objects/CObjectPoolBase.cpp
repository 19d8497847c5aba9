/*
 * Hands out and takes back fixed-size slots, growing by whole blocks taken from the C heap. Public
 * methods take the mutex when the Locked option is set and then call private helpers, which must
 * not call back into the public ones because std::mutex is not recursive. Each block keeps a stack
 * of its free slot indices, so a request pops and a return pushes. A returned pointer is matched
 * to its block by binary search over the address-sorted index that AddBlock maintains.
 */
#include "objects/CObjectPoolBase.h"

#include "core/TraceLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// An empty unique_lock holds no mutex and unlocks nothing, so callers need no second path for
// pools without a lock.
std::unique_lock<std::mutex> LockIf(std::mutex& mutex, bool locked)
{
    return locked ? std::unique_lock<std::mutex>(mutex) : std::unique_lock<std::mutex>();
}

// Blocks come from separate allocations, so they are ordered by their numeric addresses.
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

} // namespace

// A slot size of at least 1 keeps the divisions by m_slotSize away from zero.
CObjectPoolBase::CObjectPoolBase(int32_t slotSize, uint32_t options, int32_t maxBlocks)
    : m_slotSize(std::max<int32_t>(slotSize, 1)), m_options(options),
      m_maxBlocks(std::clamp<int32_t>(maxBlocks, 0, MaxBlocks))
{
}

// Slots still handed out die with their blocks; no destructor runs for objects placed in them.
CObjectPoolBase::~CObjectPoolBase()
{
    for (Block& block : m_blocks)
    {
        std::free(block.slots);
        std::free(block.freeStack);
    }
}

void* CObjectPoolBase::Alloc()
{
    auto lock = LockIf(m_mutex, (m_options & Locked) != 0);
    return AllocLocked();
}

void CObjectPoolBase::Free(void* slot)
{
    if (!slot)
        return;
    auto lock = LockIf(m_mutex, (m_options & Locked) != 0);
    FreeLocked(slot);
}

int32_t CObjectPoolBase::GetBlockCount() const
{
    auto lock = LockIf(m_mutex, (m_options & Locked) != 0);
    return static_cast<int32_t>(m_blocks.size());
}

int32_t CObjectPoolBase::GetMaxBlocks() const
{
    auto lock = LockIf(m_mutex, (m_options & Locked) != 0);
    return m_maxBlocks;
}

void CObjectPoolBase::SetMaxBlocks(int32_t maxBlocks)
{
    auto lock = LockIf(m_mutex, (m_options & Locked) != 0);
    m_maxBlocks = std::clamp<int32_t>(maxBlocks, 0, MaxBlocks);
}

// block is written even when the answer is false, index only on success. With 24-byte slots,
// offset 48 gives index 2 and offset 50 gives false.
bool CObjectPoolBase::Locate(const void* slot, int32_t& block, int32_t& index) const
{
    auto lock = LockIf(m_mutex, (m_options & Locked) != 0);
    block = FindBlock(slot);
    if (block < 0)
        return false;
    const std::ptrdiff_t offset = static_cast<const uint8_t*>(slot) - m_blocks[block].slots;
    if (offset % m_slotSize != 0)
        return false;
    index = static_cast<int32_t>(offset / m_slotSize);
    return true;
}

void* CObjectPoolBase::AllocLocked()
{
    const int32_t count = static_cast<int32_t>(m_blocks.size());
    int32_t found = m_firstWithFree;
    while (found < count && m_blocks[found].freeCount == 0)
        ++found;
    // No block before found has a free slot, so the next search may start here. When found equals
    // count, AddBlock appends its block at exactly that index.
    m_firstWithFree = found;
    if (found == count)
    {
        if (!AddBlock())
            return nullptr;
    }
    // Taken only after AddBlock, whose push_back may move the blocks.
    Block& block = m_blocks[found];
    const int32_t index = block.freeStack[--block.freeCount];
    // Widened before multiplying: index 1023 with 3,000,000-byte slots exceeds 32 bits.
    uint8_t* slot = block.slots + static_cast<std::ptrdiff_t>(index) * m_slotSize;
    if (m_options & ZeroFill)
        std::memset(slot, 0, static_cast<size_t>(m_slotSize));
    return slot;
}

void CObjectPoolBase::FreeLocked(void* slot)
{
    const int32_t found = FindBlock(slot);
    if (found < 0)
    {
        TraceLog("object pool: freed pointer is not from this pool; slot size: %d\n", m_slotSize);
        return;
    }
    Block& block = m_blocks[found];
    const std::ptrdiff_t offset = static_cast<uint8_t*>(slot) - block.slots;
    // A block with all 1024 slots free cannot take another; the push would write past the end of
    // freeStack.
    if (offset % m_slotSize != 0 || block.freeCount >= SlotsPerBlock)
    {
        TraceLog("object pool: bad or repeated free; slot size: %d\n", m_slotSize);
        return;
    }
    block.freeStack[block.freeCount++] = static_cast<uint16_t>(offset / m_slotSize);
    // A return to block 2 while the hint is 5 pulls the hint back to 2, which keeps the earliest
    // block serving first.
    m_firstWithFree = std::min(m_firstWithFree, found);
}

bool CObjectPoolBase::AddBlock()
{
    if (static_cast<int32_t>(m_blocks.size()) >= m_maxBlocks)
    {
        TraceLog("object pool full: %d blocks; slot size: %d\n", static_cast<int32_t>(m_blocks.size()), m_slotSize);
        return false;
    }
    Block block{};
    block.slots = static_cast<uint8_t*>(std::calloc(SlotsPerBlock, static_cast<size_t>(m_slotSize)));
    block.freeStack = static_cast<uint16_t*>(std::calloc(SlotsPerBlock, sizeof(uint16_t)));
    // Nothing has joined the pool yet, and free accepts null, so whichever allocation succeeded is
    // released here.
    if (!block.slots || !block.freeStack)
    {
        std::free(block.slots);
        std::free(block.freeStack);
        TraceLog("object pool: no memory for a new block; slot size: %d\n", m_slotSize);
        return false;
    }
    // Position i holds 1023 - i, so the top of the stack is slot 0 and a new block hands out ascending slots.
    for (int32_t i = 0; i < SlotsPerBlock; ++i)
        block.freeStack[i] = static_cast<uint16_t>(SlotsPerBlock - 1 - i);
    block.freeCount = SlotsPerBlock;
    const int32_t index = static_cast<int32_t>(m_blocks.size());
    m_blocks.push_back(block);
    // Blocks 0, 1 and 2 at 0x5000, 0x1000 and 0x3000 give the order 1, 2, 0.
    auto place =
        std::lower_bound(m_blocksByAddress.begin(), m_blocksByAddress.end(), block.slots,
                         [this](int32_t i, const uint8_t* p) { return Address(m_blocks[i].slots) < Address(p); });
    m_blocksByAddress.insert(place, index);
    return true;
}

int32_t CObjectPoolBase::FindBlock(const void* slot) const
{
    const uint8_t* p = static_cast<const uint8_t*>(slot);
    // The last block starting at or below p is the only one that can hold it.
    auto after =
        std::upper_bound(m_blocksByAddress.begin(), m_blocksByAddress.end(), p,
                         [this](const uint8_t* q, int32_t i) { return Address(q) < Address(m_blocks[i].slots); });
    if (after == m_blocksByAddress.begin())
        return -1;
    const int32_t index = *(after - 1);
    const uint8_t* start = m_blocks[index].slots;
    // The limit is the start of the last slot, start + 16368 for 16-byte slots.
    if (Address(p) > Address(start) + static_cast<uintptr_t>(SlotsPerBlock - 1) * static_cast<uintptr_t>(m_slotSize))
        return -1;
    return index;
}
