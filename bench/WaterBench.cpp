// One step of the water's wave field (CWaveField::Evolve) on 64 x 64 and 32 x 32, next to a plain loop written here
// that does the same work: the same per-element evolution with sin and cos, the same in-place FFTW 2 transform, the
// same sign flip and shading. The bare transform is measured too, for information. The spectra are built from the
// fixed seed with no values discarded.
#include "bench/BenchSupport.h"
#include "graphics/terrain/CWaveField.h"

#include <benchmark/benchmark.h>
#include <sfftw.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

constexpr float LightX = 0.6311944f;
constexpr float LightY = 0.6311944f;
constexpr float LightZ = 0.4508531f;

float Patch(int64_t n)
{
    return n == 64 ? 80.0f : 300.0f;
}

void Evolve(benchmark::State& state)
{
    const auto n = static_cast<int32_t>(state.range(0));
    ResetWaveGaussian();
    CWaveField field(n, Patch(n));
    field.BuildSpectrumAfter(0, 0.0f, 1.0f, 8.5f, 1);
    float t = 0.0f;
    for (auto _ : state)
    {
        field.Evolve(t, LightX, LightY, LightZ);
        benchmark::DoNotOptimize(field.GetImage()[0]);
        t += 0.05f;
    }
}

// The same work without the class: its spectrum copied out, the grid and image of its own.
void PlainLoop(benchmark::State& state)
{
    const auto n = static_cast<int32_t>(state.range(0));
    ResetWaveGaussian();
    CWaveField source(n, Patch(n));
    source.BuildSpectrumAfter(0, 0.0f, 1.0f, 8.5f, 1);
    const std::vector<CWaveField::Element> spectrum = source.Spectrum();
    const int32_t count = n * n;
    std::vector<fftw_complex> grid(static_cast<size_t>(count));
    std::vector<uint32_t> image(static_cast<size_t>(count));
    fftwnd_plan plan = fftw2d_create_plan(n, n, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_IN_PLACE);
    const float d = Patch(n) / static_cast<float>(n);
    float t = 0.0f;
    for (auto _ : state)
    {
        for (int32_t e = 0; e < count; ++e)
        {
            const CWaveField::Element& h = spectrum[static_cast<size_t>(e)];
            const CWaveField::Element& p = spectrum[static_cast<size_t>(count - 1 - e)];
            const float c = std::cos(h.omega * t);
            const float s = std::sin(h.omega * t);
            grid[static_cast<size_t>(e)].re = (h.h0Re + p.h0Re) * c - (h.h0Im + p.h0Im) * s;
            grid[static_cast<size_t>(e)].im = (h.h0Re - p.h0Re) * s + (h.h0Im - p.h0Im) * c;
        }
        fftwnd_one(plan, grid.data(), nullptr);
        for (int32_t r = 0; r < n; ++r)
        {
            for (int32_t c = 0; c < n; ++c)
            {
                if (((r + c) & 1) != 0)
                    grid[static_cast<size_t>(r * n + c)].re = -grid[static_cast<size_t>(r * n + c)].re;
            }
        }
        for (int32_t r = 0; r < n; ++r)
        {
            const int32_t below = (r + 1) % n;
            for (int32_t c = 0; c < n; ++c)
            {
                const float h = grid[static_cast<size_t>(r * n + c)].re;
                const float dx = grid[static_cast<size_t>(r * n + (c + 1) % n)].re - h;
                const float dy = grid[static_cast<size_t>(below * n + c)].re - h;
                const float nx = -d * dx;
                const float ny = -d * dy;
                const float nz = d * d;
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                float b = (nx * LightX + ny * LightY + nz * LightZ) / length;
                b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
                image[static_cast<size_t>(r * n + c)] = static_cast<uint32_t>(std::lround(255.0f * b)) * 0x01010101u;
            }
        }
        benchmark::DoNotOptimize(image[0]);
        t += 0.05f;
    }
    fftwnd_destroy_plan(plan);
}

void BareTransform(benchmark::State& state)
{
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<fftw_complex> grid(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (size_t i = 0; i < grid.size(); ++i)
    {
        grid[i].re = static_cast<float>(i % 7) * 0.001f;
        grid[i].im = 0.0f;
    }
    const std::vector<fftw_complex> input = grid;
    fftwnd_plan plan = fftw2d_create_plan(n, n, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_IN_PLACE);
    for (auto _ : state)
    {
        // The input again each time (the unnormalised transform would grow the values without end); the copy is
        // measured with it.
        grid = input;
        fftwnd_one(plan, grid.data(), nullptr);
        benchmark::DoNotOptimize(grid[0].re);
    }
    fftwnd_destroy_plan(plan);
}

} // namespace

BENCHMARK(Evolve)->Arg(64)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Arg(64)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareTransform)->Arg(64)->Arg(32)->Unit(benchmark::kMicrosecond);

TARNHELVE_BENCHMARK_MAIN("none: the spectra are built in memory from the fixed seed");
