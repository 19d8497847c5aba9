#pragma once

#include <cstdint>
#include <vector>

namespace testsupport
{

// Draws the desktop (its normal pass, then the overlay pass) in one frame of the current device over a plain
// background and reads the picture back (pixel words with red in the low byte, rows top down). What `beneath` draws
// (the interface's own drawing over the game views) goes under the desktop's windows.
std::vector<uint32_t> DrawDesktopToImage(int32_t width, int32_t height, void (*beneath)() = nullptr);

} // namespace testsupport
