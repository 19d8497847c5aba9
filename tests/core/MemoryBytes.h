#pragma once

#include "core/CMemoryStream.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Byte fixtures for stream forms: what a writer puts into a memory stream, and a read stream over given bytes.
namespace memorybytes
{
template <class F>
std::vector<uint8_t> Written(F&& write)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        write(stream);
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

template <class F>
void ReadFrom(const std::vector<uint8_t>& bytes, F&& read)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    uint8_t* block = new uint8_t[bytes.size() + 1];
    if (!bytes.empty())
    {
        std::memcpy(block, bytes.data(), bytes.size());
    }
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        read(stream);
    }
    delete[] block;
}

// Little-endian words and text bytes, for hand-made fixtures.
inline void PutInt(std::vector<uint8_t>& bytes, int32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
}
inline void PutText(std::vector<uint8_t>& bytes, const char* text)
{
    PutInt(bytes, static_cast<int32_t>(std::strlen(text)));
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}
} // namespace memorybytes
