#pragma once

#include "core/CStream.h"

#include <cstdint>

// A stream over a memory block that belongs to the caller.
class CMemoryStream : public CStream
{
public:
    CMemoryStream();
    // The block belongs to the caller: allocated with new uint8_t[] and freed with delete[] (the stream replaces
    // *buffer with a larger new[] block, deleting the old one, when it grows). *size holds the bytes in use. Reading
    // delivers at most length bytes (-1: *size). Writing appends after *size to a block of length bytes (-1: *size),
    // growing it by step bytes or by its capacity so far, whichever is more; an empty block with step 0 grows by
    // 2048.
    CMemoryStream(uint8_t** buffer, int32_t* size, uint32_t flags, int32_t length = -1, int32_t step = 0);
    ~CMemoryStream() override;

    int Open(uint8_t** buffer, int32_t* size, uint32_t flags, int32_t length = -1, int32_t step = 0);
    int Close() override;

protected:
    int RawRead(void* buffer, int32_t& count, int32_t position) override;
    int RawWrite(const void* buffer, int32_t& count, int32_t position) override;
    int RawFlush() override { return StateOk; }

private:
    uint8_t** m_block = nullptr;
    int32_t* m_size = nullptr;
    int32_t m_position = 0; // reading: where the last copy ended; writing: the capacity of the block
    int32_t m_step = 0;
};
