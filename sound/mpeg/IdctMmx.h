#pragma once

#include <cstdint>

// The 8 x 8 inverse DCT of the video decoder, in place. Input: the coefficient of horizontal frequency u and
// vertical frequency v at index 8 * u + v, with 4 fractional bits. Output: the sample of column x and row y at index
// 8 * y + x. 16-bit fixed point with saturating arithmetic throughout; the final shift rounds to nearest, so an
// all-zero block stays zero and a DC-only block of 8 * 16 * n gives n everywhere.
void IdctMmx(int16_t* block);

namespace idct
{
// The pre-multiplication factors (index 8 * u + v) and the correction added at indices 60..63 after them.
extern const int16_t PreMultiply[64];
extern const int16_t Correction[4];
} // namespace idct
