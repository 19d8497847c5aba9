#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpegenc
{

// The moods of the demo tunes: tempo, key, scale and how busy the drums are.
bool IsTuneMood(const std::string& mood);
const std::vector<std::string>& TuneMoods();

// A deterministic tune of melody, bass and percussion over the sound tool's voices, chosen from a seed and a mood:
// interleaved 16-bit stereo at the rate. The same arguments give the same samples.
std::vector<int16_t> SynthesiseTune(uint32_t seed, const std::string& mood, double seconds, int32_t rate);

} // namespace mpegenc
