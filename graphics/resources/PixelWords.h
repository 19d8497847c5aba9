#pragma once

#include <cstdint>
#include <cstring>

// Passes over whole pixel buffers that run on every texture load, written four words at a time (the compiler does
// not vectorise them on its own where they are inlined into the readers).
namespace pixelwords
{

using Words4 = uint32_t __attribute__((vector_size(16)));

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
