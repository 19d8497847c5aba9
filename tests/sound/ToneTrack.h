#pragma once

// Music files for the sound tests: a sine tone on both channels, encoded as an MPEG layer II stream.
#include "tools/mpegenc/LayerTwoEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest
{

inline std::vector<uint8_t> ToneTrack(double hz, double seconds, int32_t rate, double amplitude)
{
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(
            std::lrint(amplitude * std::sin(2.0 * 3.14159265358979 * hz * static_cast<double>(i) / rate)));
    std::vector<uint8_t> out;
    std::string problem;
    mpegenc::SEncodeOptions options;
    EXPECT_TRUE(mpegenc::EncodeLayerTwo(samples.data(), frames, rate, 2, options, out, problem)) << problem;
    return out;
}

} // namespace soundtest
