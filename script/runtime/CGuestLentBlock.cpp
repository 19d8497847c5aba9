/*
 * Keeps one guest heap block in step with a byte vector: Answer asks Holds whether the old block
 * is still intact, hands it back when nothing changed, and otherwise frees it if it is still held
 * and writes a fresh one.
 */
#include "script/runtime/CGuestLentBlock.h"

#include "script/runtime/CGuestMemory.h"

#include <utility>

bool CGuestLentBlock::Holds(const CGuestMemory& memory) const
{
    const auto size = static_cast<uint32_t>(m_bytes.size());
    if (&memory != m_memory || m_address == 0 || memory.BlockSize(m_address) < size)
        return false;
    std::vector<uint8_t> now(size, 0);
    return memory.Read(m_address, now.data(), size) && now == m_bytes;
}

uint32_t CGuestLentBlock::Answer(CGuestMemory* memory, std::vector<uint8_t> bytes, bool renew)
{
    if (memory == nullptr || !memory->IsValid())
        return 0;
    const bool held = Holds(*memory);
    if (held && !renew && bytes == m_bytes)
        return m_address;
    if (held)
        memory->Free(m_address);
    // Forgotten before allocating, so after a failure below nothing counts as held and the next
    // call starts afresh.
    m_memory = nullptr;
    m_address = 0;
    m_bytes.clear();
    const auto size = static_cast<uint32_t>(bytes.size());
    const uint32_t address = memory->Allocate(size);
    if (address == 0)
        return 0;
    if (!memory->WriteInitial(address, bytes.data(), size))
    {
        memory->Free(address);
        return 0;
    }
    m_memory = memory;
    m_address = address;
    m_bytes = std::move(bytes);
    return address;
}
