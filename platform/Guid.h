#pragma once

#include <array>
#include <cstdint>

namespace platform
{

// A new random GUID (version 4) in the byte order the game stores GUIDs: a 32-bit and two 16-bit fields
// little-endian, then eight bytes as they stand.
std::array<uint8_t, 16> NewGuid();

} // namespace platform
