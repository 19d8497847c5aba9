/*
 * Reads from and writes to a block through the addresses of the caller's own block pointer and
 * size, so a replaced block or a new size shows on the caller's side at once. Open settles the
 * mode, on which the meaning of the position field depends. RawWrite replaces the block when its
 * capacity is too small, and leaves it untouched when it may not or cannot grow.
 */
#include "core/CMemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace
{

constexpr int32_t DefaultStep = 2048;

} // namespace

CMemoryStream::CMemoryStream() = default;

CMemoryStream::CMemoryStream(uint8_t** buffer, int32_t* size, uint32_t flags, int32_t length, int32_t step)
{
    Open(buffer, size, flags, length, step);
}

CMemoryStream::~CMemoryStream()
{
    CStream::Close();
}

int CMemoryStream::Open(uint8_t** buffer, int32_t* size, uint32_t flags, int32_t length, int32_t step)
{
    if (buffer == nullptr || size == nullptr || IsOpen())
    {
        SetState(StateFailure);
        return 0;
    }
    if (*buffer == nullptr || *size < 0)
        *size = 0;
    if (length < 0)
        length = *size;
    if (*size == 0 && step == 0)
        step = DefaultStep;
    if (!CStream::Open(flags, 0, length))
        return 0;
    m_block = buffer;
    m_size = size;
    m_step = step;
    m_position = (flags & ModeRead) ? 0 : length;
    return 1;
}

int CMemoryStream::Close()
{
    // The base closes first: bytes it still has to write go through RawWrite, which needs the
    // pointers cleared below.
    int result = CStream::Close();
    m_block = nullptr;
    m_size = nullptr;
    m_position = 0;
    m_step = 0;
    return result;
}

int CMemoryStream::RawRead(void* buffer, int32_t& count, int32_t position)
{
    int32_t from = position < 0 ? m_position : position;
    int32_t available = *m_block != nullptr && from < *m_size ? *m_size - from : 0;
    count = std::clamp(count, 0, available);
    if (count > 0)
        std::memcpy(buffer, *m_block + from, static_cast<size_t>(count));
    m_position = from + count;
    // A short read is still a success: with 10 bytes in use, reading 8 from position 6 gives 4,
    // and the next read in sequence gives 0 and StateEnd.
    return count == 0 ? StateEnd : StateOk;
}

int CMemoryStream::RawWrite(const void* buffer, int32_t& count, int32_t position)
{
    int32_t at = position < 0 ? *m_size : position;
    // Added in 64 bits, so that a sum past INT32_MAX is seen rather than overflowing.
    int64_t needed = static_cast<int64_t>(at) + count;
    if (count < 0 || needed > INT32_MAX)
    {
        count = 0;
        return StateFailure;
    }
    if (needed > m_position || *m_block == nullptr)
    {
        if (m_step <= 0)
        {
            count = 0;
            return StateFailure;
        }
        // Grow by the step at least, by the capacity held so far once that is larger (so that writing N bytes
        // copies O(N) bytes, not O(N * N / step)), or further when one write needs more.
        int64_t capacity = static_cast<int64_t>(m_position) + std::max(m_step, m_position);
        // With step 2048, small writes to an empty block take the capacity to 2048, 4096, then
        // 8192; a first write of 5000 bytes makes it 5000.
        capacity = std::min<int64_t>(std::max(capacity, needed), INT32_MAX);
        auto* grown = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)];
        if (grown == nullptr)
        {
            count = 0;
            return StateFailure;
        }
        const int32_t kept = *m_block != nullptr ? std::max(*m_size, 0) : 0;
        if (kept > 0)
            std::memcpy(grown, *m_block, static_cast<size_t>(kept));
        // The room beyond the bytes in use reads as zeros, as it always has.
        std::memset(grown + kept, 0, static_cast<size_t>(capacity - kept));
        delete[] * m_block;
        *m_block = grown;
        m_position = static_cast<int32_t>(capacity);
    }
    std::memcpy(*m_block + at, buffer, static_cast<size_t>(count));
    *m_size = std::max(*m_size, static_cast<int32_t>(needed));
    return StateOk;
}
