// The assembly point of doorway buildings: where units go once they have left the building.
#include "core/MathTables.h"
#include "objects/buildings/CBuilding.h"
#include "world/CellLayers.h"

#include <cmath>
#include <utility>

namespace
{

// The one occupancy value that makes a lower-level cell unusable or an assembly point not free. At
// level 0, InitAssemblyPoint is stricter and wants occupancy 0.
constexpr uint32_t OccupiedByBuilding = 4;
constexpr uint32_t FirstBlockedCellType = 8;
constexpr uint8_t MarkBlocked = 0x08;
constexpr int32_t RingRadius = 4;
constexpr int32_t LowerWalk = 2;
constexpr int32_t RecheckDistance = 5;

// The index is used unchecked, so test new coordinates with IsCellInside first; the conditions
// below rely on && short-circuiting for this.
uint32_t Occupancy(int32_t x, int32_t y, int32_t level)
{
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
}

// Level 0: a cell type below 8 and no blocking mark; lower levels: the level is present.
bool IsWalkable(int32_t x, int32_t y, int32_t level)
{
    const CCellLayers& layers = CellLayers();
    const uint32_t word = layers.cellWord[CellIndex(x, y)];
    if (level == 0)
        return (word & CCellLayers::CellTypeMask) < FirstBlockedCellType &&
               (layers.flags[CellIndex(x, y)] & MarkBlocked) == 0;
    // Level 1 tests the bit at LevelPresentShift itself, hence the minus 1; level 0 must never get
    // here, as the shift would be one too low.
    return (word & (1u << (CCellLayers::LevelPresentShift + level - 1))) != 0;
}

// Round to nearest (ties to even), the processor's default rule.
int32_t RoundNearest(float value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}

} // namespace

// Works outward from the exit point: at level 0 it aims a few cells ahead and searches rings if
// that cell is unusable, while below it walks straight on from the door. Buildings without a
// doorway keep their assembly fields untouched.
void CBuilding::InitAssemblyPoint()
{
    if (!IsDoorway())
        return;
    CShort3 exit;
    CByte3 exitDirection;
    GetExitPoint(exit, exitDirection);
    const uint8_t direction = exitDirection.x;
    const int32_t ex = exit.GetCellX();
    const int32_t ey = exit.GetCellY();
    const int32_t level = exit.GetLevel() > 0 ? 1 : 0;
    auto inWorld = [&](int32_t x, int32_t y) { return IsCellInside(x, y) && IsInWorldRect(x, y, level) != 0; };
    int32_t px = ex;
    int32_t py = ey;
    if (level == 0)
    {
        // The distance is scaled by sine and cosine and rounded per axis, so a diagonal exit with
        // d = 2 moves 1 cell on each axis (1.41 rounds to 1).
        const int32_t d = m_nKind == KindFactory || m_nKind == KindRefinery ? 3 : 2;
        px = ex + RoundNearest(static_cast<float>(d) * SinTable[direction]);
        py = ey - RoundNearest(static_cast<float>(d) * CosTable[direction]);
        // The exit cell is excluded because the rings, up to 4 cells out, can reach back to it
        // from a target only 2 or 3 cells away.
        auto usable = [&](int32_t x, int32_t y) {
            return inWorld(x, y) && Occupancy(x, y, 0) == 0 && IsWalkable(x, y, 0) && !(x == ex && y == ey);
        };
        if (!(inWorld(px, py) && Occupancy(px, py, 0) == 0 && IsWalkable(px, py, 0)))
        {
            bool found = false;
            // Nearest square ring first: r = 1 tests 8 cells. px and py are both the centre and
            // the result, so each loop must stop once found is set. If all rings fail, the
            // original target stays.
            for (int32_t r = 1; r <= RingRadius && !found; ++r)
            {
                // Top and bottom rows left to right, then the left and right columns top to bottom.
                for (int32_t row : {py - r, py + r})
                    for (int32_t x = px - r; x <= px + r && !found; ++x)
                        if (usable(x, row))
                        {
                            px = x;
                            py = row;
                            found = true;
                        }
                // The columns skip the corners, which the rows have already tested.
                for (int32_t column : {px - r, px + r})
                    for (int32_t y = py - r + 1; y <= py + r - 1 && !found; ++y)
                        if (usable(column, y))
                        {
                            px = column;
                            py = y;
                            found = true;
                        }
            }
        }
    }
    else
    {
        static constexpr int32_t StepX[4] = {0, 1, 0, -1};
        static constexpr int32_t StepY[4] = {-1, 0, 1, 0};
        // The top two bits pick the step: direction 0x50 gives quarter 1, which is x + 1.
        const int32_t quarter = (direction & 0xC0) >> 6;
        auto passes = [&](int32_t x, int32_t y) {
            return inWorld(x, y) && IsWalkable(x, y, level) && Occupancy(x, y, level) != OccupiedByBuilding;
        };
        int32_t passed = 0;
        // Stops at the first cell that fails, so a blocked second cell leaves the point one cell
        // out, never beyond an obstacle.
        for (int32_t n = 1; n <= LowerWalk; ++n)
        {
            const int32_t x = ex + StepX[quarter] * n;
            const int32_t y = ey + StepY[quarter] * n;
            if (!passes(x, y))
                break;
            px = x;
            py = y;
            passed = n;
        }
        // With the way ahead blocked, the first passable direct neighbour is taken; if there is
        // none, the point is the exit cell itself.
        if (passed == 0)
        {
            px = ex;
            py = ey;
            for (const auto& [dx, dy] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{1, 0}})
                if (passes(ex + dx, ey + dy))
                {
                    px = ex + dx;
                    py = ey + dy;
                    break;
                }
        }
    }
    m_ptAssembly[0] = static_cast<uint16_t>(px & 0xFF);
    m_ptAssembly[1] = static_cast<uint16_t>(py & 0xFF);
    m_ptAssembly[2] = static_cast<uint16_t>(level);
    // Other occupants do not clear the flag; only the building value does.
    m_bAssemblyFree = IsCellInside(px, py) && Occupancy(px, py, level) == OccupiedByBuilding ? 0 : 1;
}

// Moves the point when a building has come to occupy it. A flag of 0 is final here: later calls
// return at once and do not search again.
void CBuilding::RecheckAssemblyPoint()
{
    if (m_bAssemblyFree == 0)
        return;
    const int32_t x = m_ptAssembly[0];
    const int32_t y = m_ptAssembly[1];
    const int32_t level = m_ptAssembly[2] > 0 ? 1 : 0;
    m_bAssemblyFree = Occupancy(x, y, level) != OccupiedByBuilding ? 1 : 0;
    if (m_bAssemblyFree != 0)
        return;
    // Searches a cross, not full rings: four cells per distance, at most 20. On failure the old
    // coordinates remain and the flag stays 0.
    for (int32_t d = 1; d <= RecheckDistance; ++d)
    {
        for (const auto& [cx, cy] : {std::pair{x, y - d}, std::pair{x + d, y}, std::pair{x, y + d}, std::pair{x - d, y}})
        {
            if (IsCellInside(cx, cy) && Occupancy(cx, cy, level) != OccupiedByBuilding && IsWalkable(cx, cy, level))
            {
                m_ptAssembly[0] = static_cast<uint16_t>(cx);
                m_ptAssembly[1] = static_cast<uint16_t>(cy);
                // Restores the flag cleared by the occupancy test above, so the new point is
                // checked again on the next call.
                m_bAssemblyFree = 1;
                return;
            }
        }
    }
}
