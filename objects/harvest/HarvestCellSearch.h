#pragma once

#include "core/CShort3.h"

#include <cstdint>

class CGeneric;
class CPlayer;

// The choice of the resource cell a harvester works next, over the cell layers of the player's world. Both searches
// look at level 0 (the level argument is taken and not used), answer 0 at once in a world without resources, and on
// success write the cell (level 0) into the result and the line "CH::FR: ret=(x, y)" to trace channel 4; on failure
// they write nothing and leave the result alone. The computer players call them too.
namespace harvest
{

// Search flags: the nearby search picks a neighbour by the heading instead of by the reference point; the ring
// search makes a cell farther from the reference point than the searcher cost one point more.
inline constexpr int32_t SearchByHeading = 0x1;
inline constexpr int32_t SearchReferenceTieBreak = 0x2;
// Cell types ground units may enter (bit n: type n).
inline constexpr uint32_t GroundUnitTypeMask = 0x00FF;
// The cell type that never holds harvestable resources.
inline constexpr uint32_t UnharvestableCellType = 5;
// The cell flag of a blocked cell.
inline constexpr uint8_t BlockedCellFlag = 0x08;
// A ring search stops after a ring that produced a score below this.
inline constexpr int32_t GoodEnoughScore = 5;

// The eight neighbours in table order: N, NE, E, SE, S, SW, W, NW.
inline constexpr int32_t NeighbourDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int32_t NeighbourDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The amount of a cell that counts (0 for type-5 cells and cells outside the cell space).
int32_t UsableAmount(int32_t x, int32_t y);
// A cell nobody stands on at level 0, of a type ground units may enter, not blocked.
bool IsFreeCell(int32_t x, int32_t y);
// Longer axis plus half the shorter, in whole cells, and the same measure in 1/256 cell.
int32_t CellDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t FineDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The point the searches measure from: the destination's cell, else the player's start cell in its world, else
// (x, y).
void ReferencePoint(const CPlayer* player, CGeneric* destination, int32_t x, int32_t y, int32_t& rx, int32_t& ry);

// The searched cell or one of its eight neighbours, whichever holds most. The cell a harvester searching round
// another cell stands on (stands, when given) counts as free: nobody else stands there.
int32_t FindHarvestCellNearby(int32_t flags, CPlayer* player, CGeneric* destination, int32_t x, int32_t y,
                              int32_t level, int32_t heading, CShort3& result, const CShort3* stands = nullptr);
// Square rings around (x, y) out to the range, scoring each free cell (or the searcher's own, as above) by its
// distance and by what it lacks of the world's maximum amount.
int32_t FindHarvestCell(int32_t flags, CPlayer* player, CGeneric* destination, int32_t x, int32_t y, int32_t level,
                        int32_t range, CShort3& result, const CShort3* stands = nullptr);

} // namespace harvest
