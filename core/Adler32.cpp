#include "core/Adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

constexpr uint32_t Base = 65521;
// The most bytes after which the 32-bit sums of the plain loop must be reduced (zlib's bound).
constexpr size_t PlainRun = 5552;

void AddPlain(uint32_t& a, uint32_t& b, const uint8_t* bytes, size_t n)
{
    while (n > 0)
    {
        const size_t run = n < PlainRun ? n : PlainRun;
        for (size_t i = 0; i < run; ++i)
        {
            a += bytes[i];
            b += a;
        }
        a %= Base;
        b %= Base;
        bytes += run;
        n -= run;
    }
}

} // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t n)
{
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
#if defined(__SSE2__)
    // Over a run of 32-byte steps, with a and b the sums before the run and x the bytes of step k at place i:
    //   a' = a + sum(x),  b' = b + 32 * steps * a + 32 * sum over steps of (a's growth before the step)
    //                           + sum over steps of sum over i of (32 - i) * x[k][i].
    // The byte sums and the growth sums go in 64-bit lanes; the weighted sums in 32-bit lanes, which a run of
    // StepsPerRun steps cannot overflow (each lane gains less than 4 * 32 * 255 a step).
    constexpr size_t StepsPerRun = 2048;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i weights1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weights2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 32)
    {
        size_t steps = n / 32;
        if (steps > StepsPerRun)
            steps = StepsPerRun;
        __m128i byteSum = zero;   // sum(x) so far in this run, two 64-bit lanes
        __m128i growthSum = zero; // sum over steps of byteSum before the step, two 64-bit lanes
        __m128i weighted = zero;  // four 32-bit lanes
        for (size_t k = 0; k < steps; ++k)
        {
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32 * k));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32 * k + 16));
            growthSum = _mm_add_epi64(growthSum, byteSum);
            byteSum = _mm_add_epi64(byteSum, _mm_add_epi64(_mm_sad_epu8(x0, zero), _mm_sad_epu8(x1, zero)));
            const __m128i w0 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x0, zero), weights0),
                                             _mm_madd_epi16(_mm_unpackhi_epi8(x0, zero), weights1));
            const __m128i w1 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x1, zero), weights2),
                                             _mm_madd_epi16(_mm_unpackhi_epi8(x1, zero), weights3));
            weighted = _mm_add_epi32(weighted, _mm_add_epi32(w0, w1));
        }
        alignas(16) uint64_t byteLanes[2];
        alignas(16) uint64_t growthLanes[2];
        alignas(16) uint32_t weightedLanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(byteLanes), byteSum);
        _mm_store_si128(reinterpret_cast<__m128i*>(growthLanes), growthSum);
        _mm_store_si128(reinterpret_cast<__m128i*>(weightedLanes), weighted);
        const uint64_t added = byteLanes[0] + byteLanes[1];
        const uint64_t growth = growthLanes[0] + growthLanes[1];
        const uint64_t weights =
            static_cast<uint64_t>(weightedLanes[0]) + weightedLanes[1] + weightedLanes[2] + weightedLanes[3];
        const uint64_t b64 = b + 32 * static_cast<uint64_t>(steps) * a + 32 * growth + weights;
        a = static_cast<uint32_t>((a + added) % Base);
        b = static_cast<uint32_t>(b64 % Base);
        bytes += 32 * steps;
        n -= 32 * steps;
    }
#endif
    AddPlain(a, b, bytes, n);
    return (b << 16) | a;
}
