#pragma once

#include <cstdint>

class CMapObject;

// Wall pieces: passive objects whose type has flag 0x100 and wall-segment buildings (kind 6). When something is put
// down or taken away beside them, the pieces around it take the shape that fits their new neighbours.
namespace wallpieces
{

// The passive type flag of wall pieces.
inline constexpr int32_t WallPieceFlag = 0x100;

bool IsWallPiece(const CMapObject* object);
// Every wall piece on the object's level standing next to its footprint (its cell in the footprint's rectangle
// grown by one) updates its shape; the object itself does not.
void UpdateWallNeighbours(CMapObject* object);

} // namespace wallpieces
