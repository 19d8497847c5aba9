#pragma once

#include "core/CMemoryStream.h"

#include <cstddef>
#include <cstdint>

// A memory stream that owns its block: made with a zeroed block of a size (filled through Data), or with a copy of
// some bytes, and read from the start once OpenRead is called. The block is freed with the stream.
class COwnedMemoryStream : public CMemoryStream
{
public:
    explicit COwnedMemoryStream(int32_t size);
    COwnedMemoryStream(const uint8_t* bytes, size_t size);
    ~COwnedMemoryStream() override;

    uint8_t* Data() { return m_pBuffer; }
    int32_t Size() const { return m_nSize; }
    // Opens the stream for reading over the whole block; 1 or 0.
    int OpenRead();

private:
    uint8_t* m_pBuffer = nullptr;
    int32_t m_nSize = 0;
};
