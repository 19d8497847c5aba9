/*
 * Turns the 32 subband inputs of one channel into 16 PCM samples per run. A run transforms the
 * inputs with a recursive DCT, spreads the result over two V arrays, sums 16 windowed values per
 * sample and writes them through the owner's cursor, then advances the slot, swaps the arrays and
 * clears the inputs. The history in the V arrays carries over between runs, so each channel needs
 * its own filter and its runs must follow in time order.
 */
#include "sound/mpeg/SynthesisFilter.h"

#include "core/CTimerTable.h"
#include "sound/SoundTimers.h"
#include "sound/mpeg/MpegAudioDecoder.h"
#include "sound/mpeg/MpegAudioTables.h"

#include <cmath>
#include <cstring>

namespace
{

// 1 / (2 cos((2k + 1) pi / 2N)) for the halvings N = 32, 16, 8, 4, 2 of the fast DCT: 16 + 8 + 4 + 2 + 1 factors.
struct SLeeFactors
{
    float f32[16];
    float f16[8];
    float f8[4];
    float f4[2];
    float f2[1];
    SLeeFactors()
    {
        Fill(f32, 32);
        Fill(f16, 16);
        Fill(f8, 8);
        Fill(f4, 4);
        Fill(f2, 2);
    }
    // The angle stays below pi / 2 because 2k + 1 is less than n, so the cosine is never zero. For
    // n = 2 the single factor is about 0.7071.
    static void Fill(float* out, int32_t n)
    {
        const long double pi = 3.141592653589793238462643383279502884L;
        for (int32_t k = 0; k < n / 2; ++k)
            out[k] = static_cast<float>(1.0L / (2.0L * std::cos(static_cast<long double>(2 * k + 1) * pi / (2 * n))));
    }
    const float* For(int32_t n) const
    {
        switch (n)
        {
        case 32: return f32;
        case 16: return f16;
        case 8: return f8;
        case 4: return f4;
        default: return f2;
        }
    }
};

const SLeeFactors& LeeFactors()
{
    static const SLeeFactors factors;
    return factors;
}

// The window rows: row j holds D[j], D[j + 32], ..., D[j + 480].
struct SWindowRows
{
    float rows[32][16];
    SWindowRows()
    {
        const float* d = mpegaudio::SynthesisWindow();
        for (int32_t j = 0; j < 32; ++j)
        {
            for (int32_t t = 0; t < 16; ++t)
                rows[j][t] = d[j + 32 * t];
        }
    }
};

const SWindowRows& WindowRows()
{
    static const SWindowRows rows;
    return rows;
}

// X[m] = sum over k of x[k] cos((2k + 1) m pi / 2N), by B. G. Lee's halving: the sums of mirrored pairs give the
// even outputs, their weighted differences the odd ones.
template <int N>
void LeeDct(const float* x, float* out)
{
    if constexpr (N == 1)
    {
        out[0] = x[0];
    }
    else
    {
        const float* f = LeeFactors().For(N);
        float g[N / 2];
        float h[N / 2];
        for (int k = 0; k < N / 2; ++k)
        {
            g[k] = x[k] + x[N - 1 - k];
            h[k] = (x[k] - x[N - 1 - k]) * f[k];
        }
        float ge[N / 2];
        float ho[N / 2];
        LeeDct<N / 2>(g, ge);
        LeeDct<N / 2>(h, ho);
        for (int m = 0; m < N / 2; ++m)
        {
            out[2 * m] = ge[m];
            // An odd output is the sum of two neighbouring results of the half-size DCT. For the
            // last one the neighbour would have index N / 2, where every cosine is zero, hence the
            // 0. With N = 2 and inputs 3 and 1 the outputs are 4 and about 1.414.
            out[2 * m + 1] = ho[m] + (m + 1 < N / 2 ? ho[m + 1] : 0.0f);
        }
    }
}

} // namespace

CSynthesisFilter::CSynthesisFilter(CMpegAudioDecoder* owner, float scale) : m_pOwner(owner), m_scale(scale)
{
    (void)LeeFactors();
    (void)WindowRows();
}

void CSynthesisFilter::compute_new_v()
{
    float x[32];
    LeeDct<32>(m_inputs, x);
    // V[i] = X[16 + i] for i < 16, V[16] = 0, -X[48 - i] up to 47 and -X[i - 48] from 48 on.
    float* actual = m_v[m_nActualV];
    // The current array takes V[0..31] and the other one V[32..63], both in slot s, overwriting
    // the values of 16 runs ago. As the arrays swap after each run, one array holds lower and
    // upper halves in alternating slots, which is the pattern the window sum needs.
    float* other = m_v[1 - m_nActualV];
    const int32_t s = m_nWriteSlot;
    for (int32_t i = 0; i < 16; ++i)
        actual[16 * i + s] = x[16 + i];
    actual[16 * 16 + s] = 0.0f;
    for (int32_t i = 17; i < 32; ++i)
        actual[16 * i + s] = -x[48 - i];
    for (int32_t i = 32; i < 48; ++i)
        other[16 * (i - 32) + s] = -x[48 - i];
    for (int32_t i = 48; i < 64; ++i)
        other[16 * (i - 32) + s] = -x[i - 48];
}

void CSynthesisFilter::compute_pcm_samples()
{
    const SWindowRows& window = WindowRows();
    const int32_t s = m_nWriteSlot;
    uint8_t*& cursor = m_pOwner->m_pCurrent;
    for (int32_t j = 0; j < 32; j += 2)
    {
        const float* v = m_v[m_nActualV] + 16 * j;
        const float* d = window.rows[j];
        double sum = 0.0;
        // Step t reads the slot written t runs ago; the mask wraps it, so slot 2 with t = 3 reads
        // slot 15. Even t meets lower halves of V and odd t upper halves.
        for (int32_t t = 0; t < 16; ++t)
            sum += static_cast<double>(d[t]) * static_cast<double>(v[(s - t) & 15]);
        const float scaled = static_cast<float>(sum * static_cast<double>(m_scale));
        long value = std::lrint(scaled);
        // Full scale can round to 32768, which would turn into -32768 in the 16-bit cast without
        // this limit.
        if (value > 32767)
            value = 32767;
        else if (value < -32768)
            value = -32768;
        const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
        cursor[0] = static_cast<uint8_t>(bits & 0xFF);
        cursor[1] = static_cast<uint8_t>(bits >> 8);
        // Skips the other channel's 16-bit sample in the pair. The cursor is a reference, so the
        // owner's pointer ends up 64 bytes further on after a run.
        cursor += 4;
    }
}

void CSynthesisFilter::calculate_pcm_samples()
{
    SoundTimers& timers = GetSoundTimers();
    CTimerLaps laps(timers.calculatePcmSamples);
    laps.Next(timers.computeNewV);
    compute_new_v();
    laps.Next(timers.computePcmSamples);
    compute_pcm_samples();
    laps.Next(timers.writtenSamples);
    // Slot and array must advance together, once per run, or the alternation of halves breaks. It
    // survives the wrap from 15 to 0 because 16 is even.
    m_nWriteSlot = (m_nWriteSlot + 1) & 15;
    m_nActualV = 1 - m_nActualV;
    laps.Next(timers.initializeSamples);
    std::memset(m_inputs, 0, sizeof(m_inputs));
}
