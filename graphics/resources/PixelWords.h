#pragma once

#include "core/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Passes over whole pixel buffers that run on every texture load, written four words at a time (the compiler does
// not vectorise them on its own where they are inlined into the readers).
namespace pixelwords
{

using Words4 = uint32_t __attribute__((vector_size(16)));

// Blocks of pixel words straight from the C heap: cleared only when asked, so that a buffer a reader or a conversion
// fills completely is not written twice. Out of memory ends the program, as the global allocator does.
inline uint32_t* AllocateWords(size_t words, bool cleared)
{
    void* block = cleared ? std::calloc(words, sizeof(uint32_t)) : std::malloc(words * sizeof(uint32_t));
    if (block == nullptr && words > 0)
    {
        ReportOutOfMemory(words * sizeof(uint32_t));
        std::abort();
    }
    return static_cast<uint32_t*>(block);
}

struct FreeWords
{
    void operator()(uint32_t* words) const { std::free(words); }
};
using WordBlock = std::unique_ptr<uint32_t[], FreeWords>;

// A block that grows to the largest size asked of it and keeps what it holds only until the next Get.
class ScratchWords
{
public:
    uint32_t* Get(size_t words)
    {
        if (words > m_capacity)
        {
            m_block.reset();
            m_block.reset(AllocateWords(words, false));
            m_capacity = words;
        }
        return m_block.get();
    }
    size_t Capacity() const { return m_capacity; }

private:
    WordBlock m_block;
    size_t m_capacity = 0;
};

// 0xAARRGGBB words to red in the low byte (and back), in place.
inline void SwapRedBlue(uint32_t* words, int64_t count)
{
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Words4 w;
        std::memcpy(&w, words + i, sizeof w);
        w = (w & 0xFF00FF00u) | (w >> 16 & 0xFFu) | (w & 0xFFu) << 16;
        std::memcpy(words + i, &w, sizeof w);
    }
    for (; i < count; ++i)
        words[i] = (words[i] & 0xFF00FF00u) | (words[i] >> 16 & 0xFFu) | (words[i] & 0xFFu) << 16;
}

// Whether every word's alpha byte is 0xFF already (then an opaque copy would change nothing).
inline bool AllOpaque(const uint32_t* words, int64_t count)
{
    int64_t i = 0;
    // Blocks of 64 words, so that a picture with alpha is told after its first block.
    for (; i + 64 <= count; i += 64)
    {
        Words4 all = {~0u, ~0u, ~0u, ~0u};
        for (int64_t k = 0; k < 64; k += 4)
        {
            Words4 w;
            std::memcpy(&w, words + i + k, sizeof w);
            all &= w;
        }
        if (((all[0] & all[1] & all[2] & all[3]) >> 24) != 0xFFu)
            return false;
    }
    for (; i < count; ++i)
    {
        if ((words[i] >> 24) != 0xFFu)
            return false;
    }
    return true;
}

// Copies words with the alpha byte set.
inline void CopyOpaque(const uint32_t* from, uint32_t* to, int64_t count)
{
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Words4 w;
        std::memcpy(&w, from + i, sizeof w);
        w |= 0xFF000000u;
        std::memcpy(to + i, &w, sizeof w);
    }
    for (; i < count; ++i)
        to[i] = from[i] | 0xFF000000u;
}

} // namespace pixelwords
