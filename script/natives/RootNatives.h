#pragma once

#include <cstdint>

class CNativeTable;

// The natives every script has: distances, square roots, random numbers, the game tick and the game type.
void BindRootNatives(CNativeTable& table);

namespace rootnatives
{
int32_t GetDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t Sqrt(int32_t x);
int32_t Random(int32_t n);
} // namespace rootnatives
