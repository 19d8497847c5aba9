/*
 * Turns a writer callback into the bytes it produced and feeds given bytes to a reader callback,
 * both through a memory stream. The caller of the stream owns the block, so both helpers free it
 * after the stream is gone.
 */
#pragma once

#include "core/CMemoryStream.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Bytes written by `write` to a memory stream.
template <class Write>
std::vector<uint8_t> WrittenBytes(Write write)
{
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&buffer, &size, CStream::ModeWrite);
        write(static_cast<CStream&>(stream));
        stream.Close();
    }
    // Copied only after Close and the stream's destruction, when block and size are final.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    delete[] buffer;
    return bytes;
}

// Runs `read` on a memory stream over `bytes`.
template <class Read>
void ReadBytes(const std::vector<uint8_t>& bytes, Read read)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    uint8_t* buffer = new uint8_t[bytes.size() + 1];
    // An empty vector may have a null data pointer, which memcpy must not get.
    if (!bytes.empty())
    {
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    {
        CMemoryStream stream(&buffer, &size, CStream::ModeRead);
        read(static_cast<CStream&>(stream));
        stream.Close();
    }
    delete[] buffer;
}
