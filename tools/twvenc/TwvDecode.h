#pragma once

#include "tools/twvenc/Yuv.h"

#include <cstdint>
#include <string>
#include <vector>

class CMpegVideoDecoder;

namespace twv
{

// The current picture of a decoder cut to the header's size.
SYuvPicture CopyPicture(const CMpegVideoDecoder& decoder);
// Decodes a whole ".twv" file with the game's decoder (at most `limit` pictures).
bool DecodeTwv(const std::vector<uint8_t>& file, SYuvVideo& video, std::string& problem, int32_t limit = 1 << 30);

} // namespace twv
