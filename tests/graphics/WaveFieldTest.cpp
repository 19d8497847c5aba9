// The water's wave field: the spectrum, its evolution through the inverse FFT and the shading.
#include "graphics/frame/FrameRandom.h"
#include "graphics/terrain/CWaveField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{

// WaveGaussian can keep one value for its next call, and both that value and the frame random seed
// outlive a test. The kept value is therefore dropped on both sides of each test and the seed goes
// back to 0; a test that depends on particular draws sets its own seed.
class WaveFieldTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetWaveGaussian(); }
    void TearDown() override
    {
        ResetWaveGaussian();
        FrameSeedRandom(0);
    }
};

TEST_F(WaveFieldTest, TheCentreElementIsStillAndWavesAcrossTheWindAreFlat)
{
    constexpr int32_t N = 8;
    CWaveField field(N, 80.0f);
    field.BuildSpectrumAfter(0, 0.0f, 1.0f, 8.5f, 1);
    const std::vector<CWaveField::Element>& s = field.Spectrum();
    // Entry 4 * 8 + 4 = 36 is the element whose wave vector is zero; the grid stores its zero
    // frequency in the middle, not at index 0.
    const CWaveField::Element& centre = s[static_cast<size_t>(N / 2 * N + N / 2)];
    EXPECT_EQ(centre.h0Re, 0.0f);
    EXPECT_EQ(centre.h0Im, 0.0f);
    EXPECT_EQ(centre.omega, 0.0f);
    EXPECT_EQ(centre.kx, 0.0f);
    EXPECT_EQ(centre.ky, 0.0f);
    // Row N/2 has ky = 0: with the wind along y nothing travels along x.
    bool anyWave = false;
    for (int32_t j = 0; j < N; ++j)
    {
        for (int32_t i = 0; i < N; ++i)
        {
            const CWaveField::Element& e = s[static_cast<size_t>(j * N + i)];
            if (j == N / 2)
            {
                EXPECT_EQ(e.h0Re, 0.0f) << i;
                EXPECT_EQ(e.h0Im, 0.0f) << i;
            }
            else if (e.h0Re != 0.0f || e.h0Im != 0.0f)
            {
                anyWave = true;
            }
            // Row N/2 carries no amplitude here but still has frequencies: only the centre, where
            // kx and ky are both 0, may have omega 0.
            if (j != N / 2 || i != N / 2)
            {
                EXPECT_GT(e.omega, 0.0f);
            }
        }
    }
    EXPECT_TRUE(anyWave);
}

TEST_F(WaveFieldTest, TheParityOfTheDiscardedDrawsDecidesWhichValueStartsTheGrid)
{
    constexpr int32_t N = 8;
    // The kept value is dropped before seeding, so discard alone decides whether one is left over.
    // The lambda returns by value, which copies the spectrum out before field is destroyed.
    const auto build = [](uint32_t discard)
    {
        ResetWaveGaussian();
        FrameSeedRandom(1234);
        CWaveField field(N, 80.0f);
        field.BuildSpectrumAfter(discard, 0.0f, 1.0f, 8.5f, 0);
        return field.Spectrum();
    };
    const std::vector<CWaveField::Element> even = build(0);
    const std::vector<CWaveField::Element> evenAgain = build(2);
    const std::vector<CWaveField::Element> odd = build(1);
    bool differs = false;
    for (size_t e = 0; e < even.size(); ++e)
    {
        EXPECT_EQ(even[e].h0Re, evenAgain[e].h0Re) << e;
        EXPECT_EQ(even[e].h0Im, evenAgain[e].h0Im) << e;
        // With a value kept from before the seed, every element's pair starts one value earlier: its second value
        // is the first of the even run's pair.
        EXPECT_EQ(odd[e].h0Re, even[e].h0Im) << e;
        // Up to scale, h0Im takes the first value of a pair and h0Re the second. An even run
        // drawing a, b stores h0Im = a, h0Re = b; an odd run starts with the kept k and stores
        // h0Im = k, h0Re = a. Only h0Im is left to show a difference.
        differs = differs || odd[e].h0Im != even[e].h0Im;
    }
    EXPECT_TRUE(differs);
}

TEST_F(WaveFieldTest, APairAtTheOriginIsDrawnAgain)
{
    // From this seed the first two draws are both 0 (750 mod 1000 maps to 0).
    FrameSeedRandom(544217);
    const float first = WaveGaussian();
    const float second = WaveGaussian();
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_TRUE(std::isfinite(second));
    EXPECT_FALSE(first == 0.0f && second == 0.0f);
}

TEST_F(WaveFieldTest, AFlatFieldShadesEveryTexelByTheLightsHeight)
{
    CWaveField field(16, 80.0f);
    for (CWaveField::Element& e : field.Spectrum())
        e = CWaveField::Element{};
    field.Evolve(3.0f, 0.6f, 0.0f, 0.8f);
    // With no waves the normal points straight up, so the shade is the light's z alone: 255 * 0.8
    // = 204 = 0xCC, and the multiplication repeats that byte into all four channels, 0xCCCCCCCC.
    const uint32_t expected = static_cast<uint32_t>(std::lround(255.0 * 0.8)) * 0x01010101u;
    for (int32_t i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(field.GetImage()[i], expected) << i;
}

TEST_F(WaveFieldTest, EvolveMatchesADirectInverseTransform)
{
    constexpr int32_t N = 8;
    CWaveField field(N, 80.0f);
    FrameSeedRandom(77);
    std::vector<CWaveField::Element>& s = field.Spectrum();
    for (CWaveField::Element& e : s)
    {
        e.h0Re = static_cast<float>(FrameRand() % 200 - 100) * 0.001f;
        e.h0Im = static_cast<float>(FrameRand() % 200 - 100) * 0.001f;
        e.omega = static_cast<float>(FrameRand() % 300) * 0.01f;
    }
    const float t = 0.7f;
    field.Evolve(t, 0.0f, 0.0f, 1.0f);

    std::vector<std::complex<double>> g(N * N);
    for (int32_t e = 0; e < N * N; ++e)
    {
        const CWaveField::Element& h = s[static_cast<size_t>(e)];
        // The partner is the element mirrored in both row and column: for N = 8, element 10 (row
        // 1, column 2) pairs with 53 (row 6, column 5).
        const CWaveField::Element& p = s[static_cast<size_t>(N * N - 1 - e)];
        const double wt = static_cast<double>(h.omega) * static_cast<double>(t);
        g[static_cast<size_t>(e)] = std::complex<double>(h.h0Re, h.h0Im) * std::polar(1.0, wt) +
                                    std::conj(std::complex<double>(p.h0Re, p.h0Im)) * std::polar(1.0, -wt);
    }
    const double pi = std::acos(-1.0);
    for (int32_t r = 0; r < N; ++r)
    {
        for (int32_t c = 0; c < N; ++c)
        {
            std::complex<double> sum = 0.0;
            for (int32_t j = 0; j < N; ++j)
            {
                for (int32_t i = 0; i < N; ++i)
                    sum += g[static_cast<size_t>(j * N + i)] * std::polar(1.0, 2.0 * pi * (r * j + c * i) / N);
            }
            // The spectrum's zero frequency sits at N/2 on both axes while the sum counts from 0.
            // That shift multiplies each sample by (-1)^r and (-1)^c, hence the checkerboard sign.
            // The grid holds two floats per point, the real part first.
            const double expected = ((r + c) % 2 == 0 ? 1.0 : -1.0) * sum.real();
            EXPECT_NEAR(field.GetGrid()[2 * (r * N + c)], expected, 1e-4) << r << "," << c;
        }
    }
}

} // namespace
