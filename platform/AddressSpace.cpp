/*
 * Owns one private anonymous mapping, replaced by Reserve and unmapped by the destructor.
 */
#include "platform/AddressSpace.h"

#include <sys/mman.h>

namespace platform
{

AddressSpace::~AddressSpace()
{
    Release();
}

bool AddressSpace::Reserve(size_t size)
{
    // The old block goes first, so a refused Reserve leaves the object empty.
    Release();
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return false;
    m_base = static_cast<uint8_t*>(block);
    m_size = size;
    return true;
}

void AddressSpace::Release()
{
    if (m_base != nullptr)
        munmap(m_base, m_size);
    m_base = nullptr;
    m_size = 0;
}

void AddressSpace::Discard(size_t offset, size_t size)
{
    if (m_base == nullptr || offset >= m_size || size == 0)
        return;
    // The offset is below m_size here, so this subtraction cannot wrap, while offset + size could.
    if (size > m_size - offset)
        size = m_size - offset;
    // Private anonymous pages given back read as zeros on the next touch.
    madvise(m_base + offset, size, MADV_DONTNEED);
}

} // namespace platform
