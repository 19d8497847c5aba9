#pragma once

#include "tools/twvenc/Yuv.h"

#include <cstdint>
#include <string>
#include <vector>

// The system's libavcodec as the MPEG-1 encoder of the video tool and as the reference decoder of the tests and
// the benchmark; one thread each.
namespace twv
{

struct SEncodeOptions
{
    int32_t quantiser = 4; // fixed quantiser scale 1..31
    int32_t gop = 12;
};

// An MPEG-1 elementary stream of I and P pictures with the default matrices.
bool EncodeMpeg1(const SYuvVideo& video, const SEncodeOptions& options, std::vector<uint8_t>& m1v,
                 std::string& problem);
// Decodes an MPEG-1 elementary stream into its pictures in display order.
bool DecodeMpeg1(const std::vector<uint8_t>& m1v, std::vector<SYuvPicture>& pictures, std::string& problem);

} // namespace twv
