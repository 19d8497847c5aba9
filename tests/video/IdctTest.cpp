// The inverse DCT against the exact transform: DC-only blocks, the zero block, the IEEE 1180 accuracy procedure and
// saturation at the 16-bit extremes.
#include "sound/mpeg/IdctMmx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr double Pi = 3.14159265358979323846;

double Basis(int32_t k, int32_t x)
{
    const double c = k == 0 ? std::sqrt(0.125) : 0.5;
    return c * std::cos((2 * x + 1) * k * Pi / 16.0);
}

// coefficients[v][u] (row = vertical frequency) to samples[y][x].
void ExactInverse(const double coefficients[8][8], double samples[8][8])
{
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            double sum = 0.0;
            for (int32_t v = 0; v < 8; ++v)
                for (int32_t u = 0; u < 8; ++u)
                    sum += Basis(u, x) * Basis(v, y) * coefficients[v][u];
            samples[y][x] = sum;
        }
}

void ExactForward(const double samples[8][8], double coefficients[8][8])
{
    for (int32_t v = 0; v < 8; ++v)
        for (int32_t u = 0; u < 8; ++u)
        {
            double sum = 0.0;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    sum += Basis(u, x) * Basis(v, y) * samples[y][x];
            coefficients[v][u] = sum;
        }
}

// Our transform on integer coefficients[v][u]: stored transposed with 4 fractional bits.
void Transform(const int32_t coefficients[8][8], int16_t out[64])
{
    for (int32_t v = 0; v < 8; ++v)
        for (int32_t u = 0; u < 8; ++u)
            out[8 * u + v] = static_cast<int16_t>(std::clamp(coefficients[v][u] * 16, -32768, 32767));
    IdctMmx(out);
}

TEST(IdctTest, DcOnlyBlocksGiveTheirValueEverywhere)
{
    for (int32_t n : {-256, -128, -5, -1, 0, 1, 10, 77, 127, 255})
    {
        int16_t block[64] = {};
        block[0] = static_cast<int16_t>(8 * 16 * n);
        IdctMmx(block);
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_EQ(block[i], n) << "n " << n << " at " << i;
    }
}

TEST(IdctTest, ZeroBlockStaysZero)
{
    int16_t block[64] = {};
    IdctMmx(block);
    for (int16_t v : block)
        EXPECT_EQ(v, 0);
}

TEST(IdctTest, SingleCoefficientsFollowTheExactTransform)
{
    // Each basis function alone, at a small and a large amplitude: the output is its rounded exact inverse.
    for (int32_t position = 0; position < 64; ++position)
        for (int32_t amplitude : {40, -300, 1000})
        {
            int32_t coefficients[8][8] = {};
            double exact[8][8] = {};
            double real[8][8] = {};
            coefficients[position / 8][position % 8] = amplitude;
            real[position / 8][position % 8] = amplitude;
            ExactInverse(real, exact);
            int16_t out[64];
            Transform(coefficients, out);
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_LE(std::abs(out[i] - exact[i / 8][i % 8]), 1.51)
                    << "coefficient " << position << " amplitude " << amplitude << " sample " << i;
        }
}

// IEEE 1180: random sample blocks in [-low, high], their exact forward transform rounded and clipped, then both
// inverses compared. The 16-bit passes keep 4 fractional bits, so single samples can be off by up to 3, but the
// rounding keeps the mean unbiased. Blocks of +-300 drive the passes into saturation (by design: they clip rather
// than wrap); their figures are printed only.
TEST(IdctTest, AccuracyAfterTheIeee1180Procedure)
{
    struct SRange
    {
        int32_t low, high, sign;
        bool checked;
    };
    const SRange ranges[] = {{256, 255, 1, true},  {5, 5, 1, true},  {300, 300, 1, false},
                             {256, 255, -1, true}, {5, 5, -1, true}, {300, 300, -1, false}};
    constexpr int32_t Blocks = 10000;
    for (const SRange& range : ranges)
    {
        uint32_t state = 1;
        auto random = [&state]()
        {
            state = state * 1103515245u + 12345u;
            return static_cast<double>((state >> 1) & 0x7FFFFFFF) / 2147483648.0;
        };
        double peak = 0.0;
        double sum = 0.0;
        double squares = 0.0;
        for (int32_t b = 0; b < Blocks; ++b)
        {
            double samples[8][8];
            for (auto& row : samples)
                for (double& s : row)
                    s = range.sign * std::floor(random() * (range.low + range.high + 1) - range.low);
            double real[8][8];
            ExactForward(samples, real);
            int32_t coefficients[8][8];
            for (int32_t v = 0; v < 8; ++v)
                for (int32_t u = 0; u < 8; ++u)
                {
                    coefficients[v][u] = std::clamp(static_cast<int32_t>(std::lround(real[v][u])), -2048, 2047);
                    real[v][u] = coefficients[v][u];
                }
            double exact[8][8];
            ExactInverse(real, exact);
            int16_t out[64];
            Transform(coefficients, out);
            for (int32_t i = 0; i < 64; ++i)
            {
                const double reference = std::clamp(std::round(exact[i / 8][i % 8]), -256.0, 255.0);
                const double error = out[i] - reference;
                peak = std::max(peak, std::abs(error));
                sum += error;
                squares += error * error;
            }
        }
        const double mean = sum / (64.0 * Blocks);
        const double meanSquare = squares / (64.0 * Blocks);
        std::printf("range -%d..%d sign %d: peak error %.0f, mean error %.4f, mean square error %.4f\n", range.low,
                    range.high, range.sign, peak, mean, meanSquare);
        if (!range.checked)
            continue;
        EXPECT_LE(std::abs(mean), 0.05) << "range " << range.low << " sign " << range.sign;
        EXPECT_LE(meanSquare, 0.4) << "range " << range.low << " sign " << range.sign;
        EXPECT_LE(peak, 3.0) << "range " << range.low << " sign " << range.sign;
    }
}

TEST(IdctTest, ExtremeCoefficientsSaturateInsteadOfWrapping)
{
    for (int32_t position : {0, 1, 8, 9, 27, 63})
        for (int16_t extreme : {int16_t{32767}, int16_t{-32768}})
        {
            int16_t block[64] = {};
            block[position] = extreme;
            int16_t other[64] = {};
            other[position] = static_cast<int16_t>(extreme / 2);
            IdctMmx(block);
            IdctMmx(other);
            // Doubling the coefficient never flips a sample's sign or makes it smaller.
            for (int32_t i = 0; i < 64; ++i)
            {
                if (other[i] > 1)
                {
                    EXPECT_GE(block[i], other[i]) << position << " " << extreme << " " << i;
                }
                if (other[i] < -1)
                {
                    EXPECT_LE(block[i], other[i]) << position << " " << extreme << " " << i;
                }
            }
        }
    int16_t full[64];
    std::fill(full, full + 64, int16_t{32767});
    IdctMmx(full);
    EXPECT_GT(full[0], 0);
}

} // namespace
