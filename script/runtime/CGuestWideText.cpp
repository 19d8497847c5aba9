#include "script/runtime/CGuestWideText.h"

#include "script/runtime/CGuestMemory.h"

#include <utility>

namespace
{

std::vector<uint8_t> WideTextBytes(const CWStr& text)
{
    const size_t units = static_cast<size_t>(text.GetLength());
    std::vector<uint8_t> bytes((units + 1) * sizeof(char16_t), 0);
    const char16_t* chars = text.c_str();
    for (size_t i = 0; i < units; ++i)
    {
        bytes[2 * i] = static_cast<uint8_t>(chars[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(chars[i] >> 8);
    }
    return bytes;
}

} // namespace

bool CGuestWideText::Holds(const CGuestMemory& memory) const
{
    const auto size = static_cast<uint32_t>(m_bytes.size());
    if (&memory != m_memory || m_address == 0 || memory.BlockSize(m_address) < size)
        return false;
    std::vector<uint8_t> now(size, 0);
    return memory.Read(m_address, now.data(), size) && now == m_bytes;
}

uint32_t CGuestWideText::Answer(CGuestMemory* memory, const CWStr& text)
{
    if (memory == nullptr || !memory->IsValid())
        return 0;
    std::vector<uint8_t> bytes = WideTextBytes(text);
    const bool held = Holds(*memory);
    if (held && !m_stale && bytes == m_bytes)
        return m_address;
    if (held)
        memory->Free(m_address);
    m_memory = nullptr;
    m_address = 0;
    m_bytes.clear();
    m_stale = false;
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
