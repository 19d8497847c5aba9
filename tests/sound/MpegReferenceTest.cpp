// The Layer II decoder against the system's libmpg123, loaded at run time (the test is skipped without it): files
// made by the music tool's encoder in every mode, our samples against the reference's even samples.
#include "sound/mpeg/WaveStream.h"
#include "tools/mpegenc/LayerTwoEncoder.h"
#include "tools/mpegenc/ReferenceDecoder.h"
#include "tools/mpegenc/TuneSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Encodes a short synthesised tune once per parameter set, decodes the bytes with both decoders
// and compares the results. Our decoder yields stereo pairs at half the file's rate, even for a
// mono file, so each of our pairs is held against one reference sample frame in two. Five small
// alignments are tried and only the best one is judged. The library is probed before anything is
// encoded, so a machine without it skips the whole comparison.
struct SReferenceCase
{
    const char* name;
    int32_t rate;
    int32_t channels;
    int32_t bitRate;
    int32_t mode;
    bool crc;
};

class MpegReferenceTest : public ::testing::TestWithParam<SReferenceCase>
{
};

TEST_P(MpegReferenceTest, MatchesTheReferenceDecodersEvenSamples)
{
    mpegenc::SReferenceDecoder reference;
    if (!reference.Usable())
        GTEST_SKIP() << "libmpg123 is not installed: the comparison with the reference decoder is skipped";
    const SReferenceCase& c = GetParam();
    std::vector<int16_t> input = mpegenc::SynthesiseTune(3, "day", 2.0, c.rate);
    if (c.channels == 1)
    {
        // Folding in place works because the write index i never passes the read index 2 * i. The
        // sum is made in int, so two loud samples cannot overflow; 101 and 200 give 150.
        for (size_t i = 0; i < input.size() / 2; ++i)
            input[i] = static_cast<int16_t>((input[2 * i] + input[2 * i + 1]) / 2);
        input.resize(input.size() / 2);
    }
    mpegenc::SEncodeOptions options;
    options.bitRate = c.bitRate;
    options.mode = c.mode;
    options.crc = c.crc;
    std::vector<uint8_t> file;
    std::string problem;
    ASSERT_TRUE(mpegenc::EncodeLayerTwo(input.data(), input.size() / static_cast<size_t>(c.channels), c.rate,
                                        c.channels, options, file, problem))
        << problem;

    std::vector<int16_t> ours;
    int32_t pairRate = 0;
    ASSERT_TRUE(DecodeLayerTwoBytes(file.data(), file.size(), ours, pairRate));
    int channels = 0;
    const std::vector<int16_t> theirs = reference.Decode(file, channels);
    // Has to hold before the next line divides by channels, which the reference decoder filled in.
    ASSERT_EQ(channels, c.channels);
    const size_t theirFrames = theirs.size() / static_cast<size_t>(channels);
    const size_t ourPairs = ours.size() / 2;
    // The reference may fall up to 1199 frames short of twice our pairs. The subtraction is
    // unsigned, so fewer than 600 pairs from our decoder wraps to a huge bound and fails here too.
    ASSERT_GT(theirFrames, 2 * ourPairs - 1200);

    // Our pair n against their sample 2n + shift; the shift with the best match.
    double bestSnr = -1000.0;
    int32_t bestMax = 0;
    int32_t bestShift = 0;
    for (int32_t shift = -2; shift <= 2; ++shift)
    {
        double signal = 0.0;
        double noise = 0.0;
        int32_t maxDiff = 0;
        for (size_t n = 8; n + 8 < ourPairs; ++n)
        {
            const int64_t at = static_cast<int64_t>(2 * n) + shift;
            if (at < 0 || static_cast<size_t>(at) >= theirFrames)
                continue;
            for (int ch = 0; ch < 2; ++ch)
            {
                // For a mono file min(ch, 0) is 0, so both halves of our pair are compared with
                // the single reference channel.
                const int32_t want = theirs[static_cast<size_t>(at) * static_cast<size_t>(channels) +
                                            static_cast<size_t>(std::min(ch, channels - 1))];
                const int32_t got = ours[2 * n + static_cast<size_t>(ch)];
                signal += static_cast<double>(want) * want;
                noise += static_cast<double>(want - got) * (want - got);
                maxDiff = std::max(maxDiff, std::abs(want - got));
            }
        }
        // The floor of 1e-9 keeps identical output from dividing by zero. A silent reference gives
        // minus infinity, which does not beat the starting -1000, so silence fails the 80 dB check
        // below.
        const double snr = 10.0 * std::log10(signal / std::max(noise, 1e-9));
        if (snr > bestSnr)
        {
            bestSnr = snr;
            bestMax = maxDiff;
            bestShift = shift;
        }
    }
    std::printf("%s: shift %d, max difference %d, SNR %.1f dB\n", c.name, bestShift, bestMax, bestSnr);
    EXPECT_LE(bestMax, 2) << c.name;
    // 80 dB means the error energy is at most 1e-8 of the signal's.
    EXPECT_GE(bestSnr, 80.0) << c.name;
}

// The lambda makes the case name part of the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, MpegReferenceTest,
                         ::testing::Values(SReferenceCase{"stereo_44k_128", 44100, 2, 128000, 0, false},
                                           SReferenceCase{"mono_48k_96", 48000, 1, 96000, 3, false},
                                           SReferenceCase{"joint_44k_128", 44100, 2, 128000, 1, false},
                                           SReferenceCase{"dual_44k_192", 44100, 2, 192000, 2, false},
                                           SReferenceCase{"stereo_crc_48k_192", 48000, 2, 192000, 0, true},
                                           SReferenceCase{"stereo_narrow_32k_64", 32000, 2, 64000, 0, false}),
                         [](const ::testing::TestParamInfo<SReferenceCase>& info) { return std::string(info.param.name); });

} // namespace
