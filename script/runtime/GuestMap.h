#pragma once

#include <cstdint>

// The 32-bit address space in which module code runs. Addresses are guest addresses; the host reaches them only
// through CGuestMemory, which checks the rights of every page.
namespace guestmap
{

constexpr uint32_t PageSize = 0x1000;
constexpr uint32_t PageShift = 12;

// 0 to 0xFFFF is never mapped, so a null pointer or a small integer used as a pointer faults.
constexpr uint32_t NullLimit = 0x00010000;

// Executing the trap of native k (NativeTrapBase + 4k) stops a run so that the host can answer the call; reading
// or writing the traps faults.
constexpr uint32_t NativeTrapBase = 0x00010000;
constexpr uint32_t NativeTrapStride = 4;
constexpr uint32_t NativeTrapCount = 4096;
constexpr uint32_t NativeTrapEnd = NativeTrapBase + NativeTrapStride * NativeTrapCount;

// The return address of every call the host makes into the guest: reaching it ends the run.
constexpr uint32_t ReturnTrap = 0x0001F000;
constexpr uint32_t TrapAreaEnd = 0x00020000;

// The guest stack: 2 MiB, with unmapped pages below it, so that runaway recursion faults.
constexpr uint32_t StackBase = 0x00100000;
constexpr uint32_t StackSize = 0x00200000;
constexpr uint32_t StackTop = StackBase + StackSize;
constexpr uint32_t StackGuardSize = 0x00010000;

// Module regions and the guest heap. Nothing at or above RegionLimit is ever mapped: object handles are
// 0x80000000 and up, so a handle used as a pointer faults.
constexpr uint32_t RegionBase = 0x01000000;
constexpr uint32_t RegionLimit = 0x40000000;

// The full reservation; tests and fuzzers take smaller ones (at least RegionBase plus some room).
constexpr uint32_t DefaultReservation = RegionLimit;

constexpr uint32_t NativeTrapAddress(uint32_t native)
{
    return NativeTrapBase + NativeTrapStride * native;
}

} // namespace guestmap
