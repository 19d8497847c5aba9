#pragma once

#include "core/CShort3.h"

#include <cstdint>

// The integer geometry of sight and searches: distance estimates in 1/256 cell and the lines of sight over the
// terrain and through the tunnels. Every peer computes the same answers.
namespace sight
{

// Largest plus half the middle plus a quarter of the smallest absolute difference.
int32_t OctagonalDistance3(int32_t dx, int32_t dy, int32_t dz);
// Positions on the map (x, y in 1/256 cell, read unsigned); the two-axis form is ApproxDistance (Footprints.h).
int32_t Distance2(const CShort3& a, const CShort3& b);
int32_t Distance3(const CShort3& a, const CShort3& b);

// Whether the ray from a (at height ha) to b (at height hb) stays above the terrain: it advances in steps of about a
// cell (each component of the step truncated to 16 bits) and is blocked where its height is below the height layer
// at the cell ahead.
bool IsTerrainLineClear(const CShort3& a, int32_t ha, const CShort3& b, int32_t hb);
// Whether every point along the line (steps of 167/256 cell) lies in a dug tunnel cell.
bool IsTunnelLineClear(const CShort3& a, const CShort3& b);

} // namespace sight
