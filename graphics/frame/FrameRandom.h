#pragma once

#include <cstdint>

// The renderer's own random numbers (camera shake and screen effects), by the C runtime's rule: state = state x
// 214013 + 2531011, value = bits 16 to 30 of the state. A state of its own, so that drawing never moves the numbers
// that seed the game's streams.
int32_t FrameRand();
void FrameSeedRandom(uint32_t seed);
