#pragma once

#include <cstddef>
#include <cstdint>

// Asks the memory for every cache line of [block, block + bytes), for writing. A hint only: nothing is read through
// it, and an address that is no longer (or never was) the caller's does no harm.
inline void PrefetchLines(const void* block, size_t bytes)
{
    constexpr uintptr_t CacheLine = 64;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) & ~(CacheLine - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(block) + bytes - 1;
    for (uintptr_t line = first; line <= last; line += CacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1, 3);
    // GCC takes code that only reads memory and prefetches for code without effects, and drops a loop of such calls
    // whole where it is inlined (loops are taken to end). This empty statement counts as an effect, so every loop
    // over this function keeps its prefetches.
    asm volatile("");
}
