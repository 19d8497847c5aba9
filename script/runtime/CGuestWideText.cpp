/*
 * Turns a wide text into little-endian bytes with a zero unit at the end and lets the lent block
 * decide whether the old address still serves.
 */
#include "script/runtime/CGuestWideText.h"

#include "script/runtime/CGuestMemory.h"

#include <cstddef>
#include <vector>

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

uint32_t CGuestWideText::Answer(CGuestMemory* memory, const CWStr& text)
{
    if (memory == nullptr || !memory->IsValid())
        return 0;
    const uint32_t address = m_block.Answer(memory, WideTextBytes(text), m_stale);
    // A call without memory returns above and so keeps a pending renewal for the next one.
    m_stale = false;
    return address;
}
