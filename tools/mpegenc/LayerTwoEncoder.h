#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mpegenc
{

// A plain MPEG-1 audio Layer II encoder: the standard's analysis filter bank, scalefactors with their selection
// information and a greedy bit allocation by the loudest remaining noise (no psychoacoustic model). Its files are
// valid, not good. It writes one frame of silence more than the samples need, so that a decoder that reports a
// frame only once the next header is read plays every sample.
struct SEncodeOptions
{
    int32_t bitRate = 128000; // bits per second, one of the Layer II rates
    // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel; -1 picks stereo or single by the input.
    int32_t mode = -1;
    int32_t modeExtension = 3; // joint stereo: subbands from 4 * extension + 4 up share their samples
    bool crc = false;
};

// Interleaved 16-bit samples of 1 or 2 channels at 32000, 44100 or 48000 Hz. False with a reason when the format,
// the rate or the bit rate and mode pair are not possible.
bool EncodeLayerTwo(const int16_t* samples, size_t frames, int32_t rate, int32_t channels,
                    const SEncodeOptions& options, std::vector<uint8_t>& out, std::string& problem);

// What a walk over the frame headers of a Layer II file finds.
struct SStreamInfo
{
    int32_t frames = 0;
    int32_t rate = 0;
    int32_t bitRate = 0;
    int32_t mode = 0;
    int32_t bound = 0;
    int32_t subbandLimit = 0;
    bool crc = false;
    size_t bytesAfterLastFrame = 0;
};

// Walks the frames from the first byte; false with a reason when the file does not start with a valid header.
bool DescribeLayerTwo(const std::vector<uint8_t>& bytes, SStreamInfo& info, std::string& problem);

const char* ModeName(int32_t mode);

} // namespace mpegenc
