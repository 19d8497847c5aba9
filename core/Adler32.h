#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 sum of zlib streams, continued over n more bytes: adler 1 starts a sum. Answers what zlib's adler32
// answers for the same bytes, taking 32 bytes a step with AVX2 or SSE2, whichever the processor has.
uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t n);

// The ways the sum is taken: byte by byte, 32-byte steps in two 16-byte vectors (SSE2), or in one 32-byte vector
// (AVX2). Adler32 takes the widest available; tests hold each to the same answers.
enum class EAdler32Form
{
    Plain,
    Sse2,
    Avx2,
};
// False for a form this build or this processor lacks.
bool Adler32FormAvailable(EAdler32Form form);
// Adler32 by one form; a form that is not available sums byte by byte.
uint32_t Adler32In(EAdler32Form form, uint32_t adler, const uint8_t* bytes, size_t n);
