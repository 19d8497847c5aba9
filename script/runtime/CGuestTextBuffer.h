#pragma once

#include <cstdint>
#include <string_view>

class CGuestMemory;

// The text a native answers to a script: one block of the guest heap owned by the native, rewritten by every call,
// so the address the script holds stays valid until the native's next call. A text longer than the capacity is cut
// there; the block is never written past its end.
class CGuestTextBuffer
{
public:
    explicit CGuestTextBuffer(uint32_t capacity) : m_capacity(capacity) {}
    CGuestTextBuffer(const CGuestTextBuffer&) = delete;
    CGuestTextBuffer& operator=(const CGuestTextBuffer&) = delete;

    // Writes the narrow text, zero-terminated, into the buffer in the caller's guest memory and answers its guest
    // address; 0 without memory or when the heap has no room.
    uint32_t Answer(CGuestMemory* memory, std::string_view text);
    uint32_t GetCapacity() const { return m_capacity; }

private:
    uint32_t m_capacity;
    CGuestMemory* m_memory = nullptr;
    uint32_t m_address = 0;
};
