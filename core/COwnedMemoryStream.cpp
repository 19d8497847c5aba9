/*
 * Allocates without throwing, so an empty, oversized or failed request leaves a null block of size
 * 0.
 */
#include "core/COwnedMemoryStream.h"

#include <cstring>
#include <new>

COwnedMemoryStream::COwnedMemoryStream(int32_t size)
{
    if (size > 0)
    {
        m_pBuffer = new (std::nothrow) uint8_t[static_cast<size_t>(size)]();
        m_nSize = m_pBuffer != nullptr ? size : 0;
    }
}

COwnedMemoryStream::COwnedMemoryStream(const uint8_t* bytes, size_t size)
{
    // The upper bound is the largest int32_t, so the narrowing below keeps the value.
    if (size > 0 && size <= 0x7FFFFFFFu)
    {
        m_pBuffer = new (std::nothrow) uint8_t[size];
        if (m_pBuffer != nullptr)
        {
            std::memcpy(m_pBuffer, bytes, size);
            m_nSize = static_cast<int32_t>(size);
        }
    }
}

COwnedMemoryStream::~COwnedMemoryStream()
{
    // Closes while the block it was opened over still exists.
    Close();
    delete[] m_pBuffer;
}

int COwnedMemoryStream::OpenRead()
{
    return Open(&m_pBuffer, &m_nSize, ModeRead);
}
