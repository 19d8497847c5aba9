#include "script/runtime/CGuestTextBuffer.h"

#include "script/runtime/CGuestMemory.h"

#include <algorithm>
#include <vector>

uint32_t CGuestTextBuffer::Answer(CGuestMemory* memory, std::string_view text)
{
    if (memory == nullptr || !memory->IsValid())
        return 0;
    const uint32_t blockSize = m_capacity + 1;
    // A block of another memory, or one that is gone, is not ours to write: take a new one.
    if (memory != m_memory || m_address == 0 || memory->BlockSize(m_address) < blockSize)
    {
        m_memory = memory;
        m_address = memory->Allocate(blockSize);
        if (m_address == 0)
            return 0;
    }
    const size_t length = std::min<size_t>(text.size(), m_capacity);
    std::vector<char> bytes(blockSize, '\0');
    std::copy_n(text.data(), length, bytes.data());
    if (!memory->WriteInitial(m_address, bytes.data(), blockSize))
        return 0;
    return m_address;
}
