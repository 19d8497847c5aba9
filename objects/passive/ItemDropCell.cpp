/*
 * Finds the cell where something dropped by a map object lands: the holder's own cell if that is
 * allowed, otherwise an unoccupied neighbour.
 */
#include "objects/passive/ItemDropCell.h"

#include "objects/CMapObject.h"
#include "world/CellLayers.h"

namespace
{

constexpr int32_t Directions = 8;
constexpr int8_t DirectionDx[Directions] = {0, 1, 0, -1, -1, 1, 1, -1};
constexpr int8_t DirectionDy[Directions] = {-1, 0, 1, 0, -1, -1, 1, 1};
constexpr int32_t LevelShift = 13;

} // namespace

int32_t FindItemDropCell(const CMapObject& holder, int32_t allowOwnCell, int32_t& x, int32_t& y, int32_t& level)
{
    const CShort3& position = holder.GetPosition();
    const int32_t cellX = static_cast<uint16_t>(position.x) >> 8;
    const int32_t cellY = static_cast<uint16_t>(position.y) >> 8;
    level = static_cast<uint16_t>(position.z) >> LevelShift;
    if (allowOwnCell != 0)
    {
        x = cellX;
        y = cellY;
        return 1;
    }
    // The four straight neighbours are tried before the diagonals, and the first one inside the
    // map with occupancy 0 on the holder's level wins.
    for (int32_t direction = 0; direction < Directions; ++direction)
    {
        const int32_t nx = cellX + DirectionDx[direction];
        const int32_t ny = cellY + DirectionDy[direction];
        if (!IsCellInside(nx, ny) || CellOccupancy(CellLayers().cellWord[CellIndex(nx, ny)], level) != 0)
            continue;
        x = nx;
        y = ny;
        return 1;
    }
    // Here level has been set, but x and y still hold the caller's values.
    return 0;
}
