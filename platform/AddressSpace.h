#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

// A block of address space reserved for a guest: readable and writable for the host, backed by memory only where
// it is written (untouched pages read as zeros and cost nothing). Whoever owns it decides which pages the guest
// may use; the host side never sees a signal for them because the whole block stays accessible.
class AddressSpace
{
public:
    AddressSpace() = default;
    ~AddressSpace();
    AddressSpace(const AddressSpace&) = delete;
    AddressSpace& operator=(const AddressSpace&) = delete;

    // Reserves the given number of bytes (a multiple of the page size); false when the system refuses.
    bool Reserve(size_t size);
    void Release();

    uint8_t* Base() const { return m_base; }
    size_t Size() const { return m_size; }

    // Gives the memory behind a page-aligned range back to the system; the range reads as zeros afterwards.
    void Discard(size_t offset, size_t size);

private:
    uint8_t* m_base = nullptr;
    size_t m_size = 0;
};

} // namespace platform
