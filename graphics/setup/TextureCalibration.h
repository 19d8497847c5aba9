#pragma once

#include <cstdint>
#include <vector>

// Measures the texel offsets of 2-D drawing once after each graphics set-up (unless the settings give them): a 32 x 32
// test pattern is drawn with every combination of small position and texture-coordinate offsets, once point-sampled
// and once filtered, the screen is read back, and the combination whose cell matches the pattern best without
// bleeding outside it gives the adjustments of each kind of drawing.
namespace TextureCalibration
{

inline constexpr int32_t PatternSide = 32;
inline constexpr int32_t Combinations = 81;
inline constexpr float PositionOffsets[3] = {0.5f, -0.5f, 0.0f};
inline constexpr float UvOffsets[3] = {0.0156402587890625f, -0.0156097412109375f, 0.0f};

// The test pattern's pixel: white or opaque black.
uint32_t PatternPixel(int32_t row, int32_t column);
// The top-left corner of the screen cell of drawing number k (0-161 over both passes).
void CellCorner(int32_t k, int32_t& x, int32_t& y);
// The offset index (0-2) of digit 0-3 of a combination; digit 0 changes fastest.
int32_t Digit(int32_t combination, int32_t digit);
// The winning combination (0-80) of a pass over the screen read back (red-lowest words, rows top down): the smallest
// error among the cells that did not bleed, the earlier one on equal errors, 0 when every cell bled.
int32_t FindWinner(const std::vector<uint32_t>& screen, int32_t width, int32_t height, int32_t pass);

// The pause between the two drawn frames and the read-back (1000 ms through the platform clock unless replaced).
using PauseFunction = void (*)(uint32_t milliseconds);
void SetPause(PauseFunction pause);

} // namespace TextureCalibration

// At the start of every frame: runs the calibration when it is pending and clears the flag once it completes; a
// device lost in the middle leaves it pending for the next frame.
void CalibrateTextureAdjust();
