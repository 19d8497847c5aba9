#include "core/Adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TARNHELVE_ADLER32_AVX2 1
#endif

namespace
{

constexpr uint32_t Base = 65521;
// The most bytes after which the 32-bit sums of the plain loop must be reduced (zlib's bound).
constexpr size_t PlainRun = 5552;
// Over a run of 32-byte steps, with a and b the sums before the run and x the bytes of step k at place i:
//   a' = a + sum(x),  b' = b + 32 * steps * a + 32 * sum over steps of (a's growth before the step)
//                           + sum over steps of sum over i of (32 - i) * x[k][i].
// The byte sums and the growth sums go in 64-bit lanes; the weighted sums in 32-bit lanes, which a run of
// StepsPerRun steps cannot overflow (each lane gains less than 4 * 32 * 255 a step).
constexpr size_t StepsPerRun = 2048;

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

// The end of a run by the formula above, from the lane sums.
void EndRun(uint32_t& a, uint32_t& b, size_t steps, uint64_t added, uint64_t growth, uint64_t weights)
{
    const uint64_t b64 = b + 32 * static_cast<uint64_t>(steps) * a + 32 * growth + weights;
    a = static_cast<uint32_t>((a + added) % Base);
    b = static_cast<uint32_t>(b64 % Base);
}

#if defined(__SSE2__)
// The whole 32-byte steps of n bytes with 16-byte vectors; answers the bytes taken.
size_t AddSse2(uint32_t& a, uint32_t& b, const uint8_t* bytes, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i weights1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weights2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    size_t taken = 0;
    while (n - taken >= 32)
    {
        size_t steps = (n - taken) / 32;
        if (steps > StepsPerRun)
            steps = StepsPerRun;
        const uint8_t* run = bytes + taken;
        __m128i byteSum = zero;   // sum(x) so far in this run, two 64-bit lanes
        __m128i growthSum = zero; // sum over steps of byteSum before the step, two 64-bit lanes
        __m128i weighted = zero;  // four 32-bit lanes
        for (size_t k = 0; k < steps; ++k)
        {
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 32 * k));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 32 * k + 16));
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
        EndRun(a, b, steps, byteLanes[0] + byteLanes[1], growthLanes[0] + growthLanes[1],
               static_cast<uint64_t>(weightedLanes[0]) + weightedLanes[1] + weightedLanes[2] + weightedLanes[3]);
        taken += 32 * steps;
    }
    return taken;
}
#endif

#if defined(TARNHELVE_ADLER32_AVX2)
// The same steps with one 32-byte vector each: the bytes times their weights 32 .. 1 summed in pairs
// (maddubs: at most 2 * 255 * 32, within 16 bits), then in fours into 32-bit lanes.
[[gnu::target("avx2")]] size_t AddAvx2(uint32_t& a, uint32_t& b, const uint8_t* bytes, size_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    size_t taken = 0;
    while (n - taken >= 32)
    {
        size_t steps = (n - taken) / 32;
        if (steps > StepsPerRun)
            steps = StepsPerRun;
        const uint8_t* run = bytes + taken;
        __m256i byteSum = zero;   // four 64-bit lanes
        __m256i growthSum = zero; // four 64-bit lanes
        __m256i weighted = zero;  // eight 32-bit lanes
        for (size_t k = 0; k < steps; ++k)
        {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + 32 * k));
            growthSum = _mm256_add_epi64(growthSum, byteSum);
            byteSum = _mm256_add_epi64(byteSum, _mm256_sad_epu8(x, zero));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights), ones));
        }
        alignas(32) uint64_t byteLanes[4];
        alignas(32) uint64_t growthLanes[4];
        alignas(32) uint32_t weightedLanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(byteLanes), byteSum);
        _mm256_store_si256(reinterpret_cast<__m256i*>(growthLanes), growthSum);
        _mm256_store_si256(reinterpret_cast<__m256i*>(weightedLanes), weighted);
        uint64_t weightsTotal = 0;
        for (const uint32_t lane : weightedLanes)
            weightsTotal += lane;
        EndRun(a, b, steps, byteLanes[0] + byteLanes[1] + byteLanes[2] + byteLanes[3],
               growthLanes[0] + growthLanes[1] + growthLanes[2] + growthLanes[3], weightsTotal);
        taken += 32 * steps;
    }
    return taken;
}

bool HasAvx2()
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

} // namespace

bool Adler32FormAvailable(EAdler32Form form)
{
    switch (form)
    {
        case EAdler32Form::Plain:
            return true;
        case EAdler32Form::Sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case EAdler32Form::Avx2:
#if defined(TARNHELVE_ADLER32_AVX2)
            return HasAvx2();
#else
            return false;
#endif
    }
    return false;
}

uint32_t Adler32In(EAdler32Form form, uint32_t adler, const uint8_t* bytes, size_t n)
{
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    size_t taken = 0;
#if defined(TARNHELVE_ADLER32_AVX2)
    if (form == EAdler32Form::Avx2 && HasAvx2())
        taken = AddAvx2(a, b, bytes, n);
#endif
#if defined(__SSE2__)
    if (form == EAdler32Form::Sse2)
        taken = AddSse2(a, b, bytes, n);
#endif
    AddPlain(a, b, bytes + taken, n - taken);
    return (b << 16) | a;
}

uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t n)
{
#if defined(TARNHELVE_ADLER32_AVX2)
    if (HasAvx2())
        return Adler32In(EAdler32Form::Avx2, adler, bytes, n);
#endif
    return Adler32In(EAdler32Form::Sse2, adler, bytes, n);
}
