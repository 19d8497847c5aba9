#pragma once

#include <cstdint>

// The air routes of flyers: straight lines over the cells, stopped only by cells whose air ground blocks the air
// (and by the edge of the current world). Routes are route words (3 bits a direction from bit 0, the count in bits
// 59 to 63, flag A in bit 57 when the route reaches its destination).
namespace airroute
{

inline constexpr int32_t MaxDirections = 18;

// Up to 18 directions from the cell toward the destination, ending before the first cell that blocks the air; flag A
// when the line reaches the destination. The facing direction (0..7, -1 none) breaks a tie between the two
// directions of a line that is as long across as along.
uint64_t FindAirRoute(int32_t x, int32_t y, int32_t destX, int32_t destY, int32_t facingDirection);
// The region-level air path: the direct line serves (no region path is kept), so there is none (0).
uint16_t FindAirRegionPath(int32_t x, int32_t y, int32_t destX, int32_t destY);
// The extension when the route is empty; else the extension's directions appended up to 18, the count raised by
// their number, flag A taken over when all of it was appended.
uint64_t AppendAirRoute(uint64_t route, uint64_t extension);
// Whether the air over the cell is open to flyers.
bool IsAirOpen(int32_t x, int32_t y);

} // namespace airroute
