#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtext
{

// The PCM of a RIFF/WAVE file read for the tools.
struct SPcmWave
{
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples; // interleaved
};

// Reads a 16-bit PCM RIFF/WAVE image with one or two channels. A program that writes to a pipe cannot go back to
// fill in its sizes, so a "RIFF" or "data" size that runs past the image takes the rest of the image (whole frames
// only). False with a reason for anything else.
bool ReadPcmWave(const uint8_t* bytes, size_t size, SPcmWave& wave, std::string& problem);

// Interleaved 16-bit samples at another rate: a windowed-sinc filter cut off below the lower rate's Nyquist
// frequency, computed from the input alone, so the same input gives the same samples on every run. The output has
// round(frames × to / from) frames; equal rates give the input back.
std::vector<int16_t> Resample(const std::vector<int16_t>& samples, uint16_t channels, uint32_t from, uint32_t to);

} // namespace soundtext
