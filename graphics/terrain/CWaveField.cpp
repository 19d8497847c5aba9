/*
 * Turns a wind-driven wave spectrum into a moving, shaded height image. BuildSpectrum fills
 * m_spectrum from the shared Gaussian generator; Evolve then combines it for one time into m_grid,
 * transforms that grid in place and shades the heights into m_image. Evolve starts from the stored
 * spectrum, not from its last result, so times may skip or go back. Until a spectrum is built the
 * elements are zero and the surface is flat.
 */
#include "graphics/terrain/CWaveField.h"

#include "core/CCycleCounter.h"
#include "graphics/frame/FrameRandom.h"

#include <sfftw.h>

#include <cmath>
#include <cstdlib>
#include <new>

static_assert(sizeof(fftw_complex) == 2 * sizeof(float), "the work grid is laid out as pairs of floats");

namespace
{

struct GaussianState
{
    bool fresh = true;
    float spare = 0.0f;
};

GaussianState& Gaussian()
{
    static GaussianState state;
    return state;
}

// A remainder of 750 gives 0 and 999 gives 0.996; remainders up to 500 give -1 or less, which the
// circle test in WaveGaussian rejects.
float UniformDraw()
{
    return static_cast<float>(FrameRand() % 1000 - 500) * 0.004f - 1.0f;
}

fftwnd_plan PlanOf(void* plan)
{
    return static_cast<fftwnd_plan>(plan);
}

} // namespace

float WaveGaussian()
{
    GaussianState& state = Gaussian();
    if (!state.fresh)
    {
        state.fresh = true;
        return state.spare;
    }
    state.fresh = false;
    float u1 = 0.0f;
    float u2 = 0.0f;
    float s = 0.0f;
    // A pair at the origin has no direction (s = 0): it is drawn again like one outside the circle.
    do
    {
        u1 = UniformDraw();
        u2 = UniformDraw();
        s = u1 * u1 + u2 * u2;
    } while (s >= 1.0f || s == 0.0f);
    // Polar method: s lies strictly between 0 and 1 here, so the logarithm is negative and the
    // root real. For u1 = 0.6, u2 = 0, s is 0.36, f about 2.38 and the value returned about 1.43.
    const float f = std::sqrt(-2.0f * std::log(s) / s);
    state.spare = u2 * f;
    return u1 * f;
}

void ResetWaveGaussian()
{
    Gaussian() = GaussianState();
}

CWaveField::CWaveField(int32_t n, float patchSize)
    : m_spectrum(static_cast<size_t>(n) * static_cast<size_t>(n)), m_image(static_cast<size_t>(n) * static_cast<size_t>(n)),
      m_n(n), m_patchSize(patchSize)
{
    m_grid = static_cast<float*>(std::calloc(static_cast<size_t>(n) * static_cast<size_t>(n), sizeof(fftw_complex)));
    if (m_grid == nullptr)
        throw std::bad_alloc();
    // FFTW's backward transform is unscaled, so the spectrum's amplitudes set the wave heights
    // directly.
    m_plan = fftw2d_create_plan(n, n, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_IN_PLACE);
}

CWaveField::~CWaveField()
{
    if (m_plan != nullptr)
        fftwnd_destroy_plan(PlanOf(m_plan));
    std::free(m_grid);
}

void CWaveField::BuildSpectrum(float windX, float windY, float windSpeed, int32_t directional)
{
    BuildSpectrumAfter(ReadTickCount() % 1000, windX, windY, windSpeed, directional);
}

// From a fresh generator, discarding 3 values leaves the fourth as the spare, which becomes g1 of
// the first cell despite the new seed; an even count leaves none. The grid takes 2 n n values, an
// even number, so a spare is still pending afterwards for the next field.
void CWaveField::BuildSpectrumAfter(uint32_t discard, float windX, float windY, float windSpeed, int32_t directional)
{
    // The discarded values only decide whether a kept value starts the grid.
    for (uint32_t i = 0; i < discard; ++i)
        WaveGaussian();
    FrameSeedRandom(55555);
    // A wind of 8.5 gives about 7.37, and 0.0074 for the cut-off below; no wind gives 0, which
    // makes every p zero.
    const float largest = windSpeed * windSpeed / Gravity;
    const float smallest = SmallWaveCutOff * largest;
    const float half = static_cast<float>(m_n) * 0.5f;
    const float step = WaveNumberStep / m_patchSize;
    for (int32_t j = 0; j < m_n; ++j)
    {
        for (int32_t i = 0; i < m_n; ++i)
        {
            Element& e = m_spectrum[static_cast<size_t>(j * m_n + i)];
            const float kx = (static_cast<float>(i) - half) * step;
            const float ky = (static_cast<float>(j) - half) * step;
            const float k2 = kx * kx + ky * ky;
            // Both values are drawn even for the k = 0 cell, whose p stays 0, so later cells keep
            // their place in the sequence.
            const float g1 = WaveGaussian();
            const float g2 = WaveGaussian();
            float p = 0.0f;
            if (k2 != 0.0f)
            {
                // Squared below: waves running with or against the wind weigh the same, those
                // across it vanish.
                const float d = directional != 0 ? windX * kx + windY * ky : 1.0f;
                p = SpectrumAmplitude * std::exp(-1.0f / (k2 * largest * largest)) * d * d / (k2 * k2 * k2) *
                    std::exp(-k2 * smallest * smallest);
            }
            const float root = std::sqrt(p);
            e.h0Re = g2 * root;
            e.h0Im = g1 * root;
            const float k = std::sqrt(k2);
            e.omega = std::sqrt(Gravity * k);
            e.kx = k > 0.0f ? kx / k : 0.0f;
            e.ky = k > 0.0f ? ky / k : 0.0f;
        }
    }
}

void CWaveField::Evolve(float t, float lx, float ly, float lz)
{
    const int32_t count = m_n * m_n;
    for (int32_t e = 0; e < count; ++e)
    {
        const Element& h = m_spectrum[static_cast<size_t>(e)];
        // Row j, column i pairs with row n - 1 - j, column n - 1 - i: for n = 64, cell 0 with cell
        // 4095.
        const Element& partner = m_spectrum[static_cast<size_t>(count - 1 - e)];
        const float c = std::cos(h.omega * t);
        const float s = std::sin(h.omega * t);
        // h0 (c + i s) + conj(h0') (c - i s)
        m_grid[2 * e] = (h.h0Re + partner.h0Re) * c - (h.h0Im + partner.h0Im) * s;
        m_grid[2 * e + 1] = (h.h0Re - partner.h0Re) * s + (h.h0Im - partner.h0Im) * c;
    }
    if (m_plan != nullptr)
        fftwnd_one(PlanOf(m_plan), reinterpret_cast<fftw_complex*>(m_grid), nullptr);
    // The spectrum is centred on k = 0: every other cell's height comes out negated.
    for (int32_t row = 0; row < m_n; ++row)
    {
        for (int32_t column = (row & 1) == 0 ? 1 : 0; column < m_n; column += 2)
            m_grid[2 * (row * m_n + column)] = -m_grid[2 * (row * m_n + column)];
    }
    const float d = m_patchSize / static_cast<float>(m_n);
    for (int32_t row = 0; row < m_n; ++row)
    {
        // Neighbours wrap to the opposite edge, so the shading continues across repeated patches.
        const int32_t below = row + 1 < m_n ? row + 1 : 0;
        for (int32_t column = 0; column < m_n; ++column)
        {
            const int32_t right = column + 1 < m_n ? column + 1 : 0;
            const float h = m_grid[2 * (row * m_n + column)];
            const float dx = m_grid[2 * (row * m_n + right)] - h;
            const float dy = m_grid[2 * (below * m_n + column)] - h;
            // Cross product of the edges (d, 0, dx) and (0, d, dy); nz = d * d keeps the length
            // above zero even on flat water.
            float nx = -d * dx;
            float ny = -d * dy;
            float nz = d * d;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length;
            ny /= length;
            nz /= length;
            float b = nx * lx + ny * ly + nz * lz;
            // Slopes turned away from the light go to 0, as a negative value would not survive the
            // unsigned conversion. Flat water with lz = 0.45 gives 115, stored as 0x73737373.
            b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
            const auto v = static_cast<uint32_t>(std::lround(255.0f * b));
            m_image[static_cast<size_t>(row * m_n + column)] = v * 0x01010101u;
        }
    }
}
