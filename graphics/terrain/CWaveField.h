#pragma once

#include <cstdint>
#include <vector>

// An animated ocean patch: a square grid of wave coefficients built once from a directional spectrum with Gaussian
// random amplitudes, advanced in time by the deep-water dispersion relation, turned into heights by an inverse 2-D
// FFT and shaded with a fixed light into a grey image (one 32-bit texel a cell, the same value in every byte).
class CWaveField
{
public:
    // One coefficient: the complex amplitude at time 0, the unit wave vector (0, 0 at k = 0) and the angular
    // frequency.
    struct Element
    {
        float h0Re = 0.0f;
        float h0Im = 0.0f;
        float kx = 0.0f;
        float ky = 0.0f;
        float omega = 0.0f;
    };

    static constexpr float Gravity = 9.81f;
    static constexpr float SpectrumAmplitude = 0.0000775f;
    static constexpr float SmallWaveCutOff = 0.001f;
    // 4 pi.
    static constexpr float WaveNumberStep = 12.566371f;

    // A field of n x n cells over a square patch of the given side in world units.
    CWaveField(int32_t n, float patchSize);
    virtual ~CWaveField();
    CWaveField(const CWaveField&) = delete;
    CWaveField& operator=(const CWaveField&) = delete;

    // Draws (milliseconds mod 1000) Gaussian values and discards them, then builds the spectrum from the seed 55555.
    void BuildSpectrum(float windX, float windY, float windSpeed, int32_t directional);
    // The same with the number of values discarded first given.
    void BuildSpectrumAfter(uint32_t discard, float windX, float windY, float windSpeed, int32_t directional);
    // The spectrum at time t, its heights and their shading with the unit light direction (lx, ly, lz) into the
    // image.
    void Evolve(float t, float lx, float ly, float lz);

    int32_t GetSize() const { return m_n; }
    float GetPatchSize() const { return m_patchSize; }
    // Row j, column i at j n + i.
    std::vector<Element>& Spectrum() { return m_spectrum; }
    const std::vector<Element>& Spectrum() const { return m_spectrum; }
    // The work grid as real, imaginary pairs; after Evolve the real parts are the heights.
    const float* GetGrid() const { return m_grid; }
    const uint32_t* GetImage() const { return m_image.data(); }

private:
    std::vector<Element> m_spectrum;
    // n x n complex values, laid out as the FFT library's complex type.
    float* m_grid = nullptr;
    std::vector<uint32_t> m_image;
    void* m_plan = nullptr;
    int32_t m_n = 0;
    float m_patchSize = 0.0f;
};

// One value of the process-wide Gaussian generator (pairs from the renderer's C-runtime-rule random numbers; the
// second of a pair is kept for the next call).
float WaveGaussian();
// The generator back to its start: no value kept.
void ResetWaveGaussian();
