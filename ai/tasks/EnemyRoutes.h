#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

class CParRecord;

// The ground route search of the computer player (CAIPlayer::ComputeRoute and the enemy route cache live in
// EnemyRoutes.cpp).
namespace airoute
{

// Costs by cell type (the low four bits of the cell word); 0 is impassable.
inline constexpr int32_t CostTableSize = 16;
// Extra costs by occupancy code, as the units' own searches use them: free, reserved, standing, busy, then blocked.
inline constexpr int32_t MaskTableSize = 8;
inline constexpr uint16_t MaskTable[MaskTableSize] = {0, 0x40, 0x100, 0x1000, 0xFFFF, 0xFFFF, 0xFFFF, 0};

// The cost table of a builder type: ground types at its class-0 cost, rough ones at class 2, type 6 at class 3,
// water at three times class 2 only when crossing; the rest impassable. Each class cost is read as 16 bits.
void BuildCostTable(const CParRecord* builderType, int32_t crossing, uint16_t costs[CostTableSize]);

// The cells from (x1, y1, z1) towards (x2, y2, z2), appended to path, by up to 50 rounds of the world's route
// search (water regions only with crossing); the objects passed through on the way go into transfers. 0 when a
// search finds no way on, else 1 (also when it stops early).
int32_t FindRoute(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t crossing,
                  const uint16_t* costs, const uint16_t* masks, CRefArray& transfers, CShort3Array& path);

} // namespace airoute
