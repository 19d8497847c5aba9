/*
 * Holds the bytes of a memory stream test in an array from new[] and releases them with delete[],
 * so a pointer stored in data must come from new[] too.
 */
#pragma once

#include "core/CStream.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A caller-owned block for memory streams, freed the way the streams expect.
struct MemoryBlock
{
    uint8_t* data = nullptr;
    int32_t size = 0;

    MemoryBlock() = default;
    explicit MemoryBlock(const std::vector<uint8_t>& bytes)
    {
        size = static_cast<int32_t>(bytes.size());
        data = new uint8_t[bytes.size() + 1];
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    // Two copies would delete the same array.
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    ~MemoryBlock() { delete[] data; }

    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data, data + size); }
};

inline std::vector<uint8_t> BytesOf(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}
