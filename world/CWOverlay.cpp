// The developers' cell overlay and the level editor's growing of a map into a square.
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "objects/CMoveable.h"
#include "objects/CellLookups.h"
#include "world/CW.h"
#include "world/ObjectGrid.h"
#include "world/WorldConsoleCommands.h"

#include <bit>

namespace
{

// Besides being the highest of sixteen values, this stands for a level that is not present in
// selector 0 and for an empty mask in selector 12.
constexpr int32_t OverlayFull = 15;
// Leaves out bit 15 of the presence mask, so selectors 7, 12 and 13 look at bits 0 to 14 only.
constexpr uint16_t PresenceLowBits = 0x7FFF;

// Bits 2, 3 and 4 of a unit's movement flag word, or bits 14, 15 and 9 (as value bits 0, 1 and 3) of a unit
// standing in the cell; 0 without one.
int32_t UnitFlagsValue(int32_t x, int32_t y, int32_t level, bool second)
{
    CRefPtr<CMapObject> found;
    if (GetUnitInCell(x, y, level, found) == 0)
        return 0;
    const auto* unit = dynamic_cast<const CMoveable*>(found.Get());
    if (unit == nullptr)
        return 0;
    const uint32_t flags = unit->m_dwUnitState;
    if (!second)
        return static_cast<int32_t>((flags >> 2) & 0x7);
    // Value bit 2 always stays 0. Flags of 0x4200, with bits 14 and 9 set, give 1 + 8 = 9.
    return static_cast<int32_t>(((flags >> 14) & 0x1) | (((flags >> 15) & 0x1) << 1) | (((flags >> 9) & 0x1) << 3));
}

// The live objects of the cell's bucket that belong to a main object and stand on the level.
int32_t CountOwnedObjectsInBucket(int32_t x, int32_t y, int32_t level)
{
    const int32_t bx = x >> CCellLayers::BlockShift;
    const int32_t by = y >> CCellLayers::BlockShift;
    int32_t count = 0;
    // The range holds exactly one bucket, so all cells of a block show the same count.
    objectgrid::Walk(bx, by, bx + 1, by + 1, false,
                     [&](CGeneric* object)
                     {
                         auto* mapObject = dynamic_cast<CMapObject*>(object);
                         if (mapObject != nullptr && mapObject->GetMainObject() != nullptr &&
                             mapObject->GetPosition().GetLevel() == level)
                             ++count;
                     });
    return count;
}

} // namespace

// Returns the number drawn on a cell, as chosen by CellOverlaySelector. Cells outside the grid and
// levels out of range give 0, and this test must come first, because the layers below are indexed
// without another check. Unknown selectors also give 0.
int32_t CW::GetOverlayValue(int32_t x, int32_t y, int32_t level) const
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return 0;
    const CCellLayers& layers = CellLayers();
    const int32_t i = CellIndex(x, y);
    const uint32_t word = layers.cellWord[i];
    const uint16_t presence = layers.presenceMask[i];
    switch (CellOverlaySelector())
    {
        case 0:
            // Level 0 shows the cell type. The upper level shows 0 where its present bit is set
            // and 15 where it is not.
            if (level == 0)
                return static_cast<int32_t>(word & CCellLayers::CellTypeMask);
            return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 0 : OverlayFull;
        case 1:
        case 2:
        case 3:
        {
            // The region layers in the order level 0 first, level 0 second, level 1 first, level 1 second; the third
            // selector reads one layer further, which on level 1 is past the last: 0 there.
            const int32_t layer = 2 * level + CellOverlaySelector() - 1;
            if (layer >= 2 * CCellLayers::Levels)
                return 0;
            // The layer number splits into level and half: selector 2 on level 1 gives 2 + 2 - 1 =
            // 3, which is region[1][1], while selector 3 on level 0 gives 2, which is
            // region[1][0].
            return layers.region[layer / 2][layer % 2][i];
        }
        case 4:
            return static_cast<int32_t>(CellOccupancy(word, level));
        case 5:
            // The block bytes exist once for each block, so the cell coordinates are reduced
            // first; any value other than 0 shows as 1.
            return layers.blockByte[BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)] != 0 ? 1
                                                                                                                 : 0;
        case 6:
            return layers.routeScratch[i] & 0xF;
        case 7:
            return presence & PresenceLowBits;
        case 8:
            return UnitFlagsValue(x, y, level, false);
        case 9:
            return UnitFlagsValue(x, y, level, true);
        case 10:
            // Counts all sixteen bits, whereas selector 13 leaves out bit 15.
            return std::popcount(presence);
        case 11:
            return CountOwnedObjectsInBucket(x, y, level);
        case 12:
        {
            const uint16_t low = presence & PresenceLowBits;
            // Shows the number of the lowest set bit, so 0x0028 gives 3. The result lies between 0
            // and 14, which leaves 15 free to mean that no bit is set; countr_zero would return 16
            // for an empty mask.
            return low == 0 ? OverlayFull : std::countr_zero(low);
        }
        case 13:
            return std::popcount(static_cast<uint16_t>(presence & PresenceLowBits));
        case 14:
            // Resources exist on the surface only, and the flag bit is masked off so that just the
            // amount shows.
            return level == 0 ? layers.resource[i] & 0x7F : 0;
        case 15:
            return layers.levelTag[level][i];
        case 16:
            return OverlayFull;
        case 17:
            return (layers.surface[i] >> 7) & 1;
        default:
            return 0;
    }
}

// Widens a map that is narrower than high by moving its right edge until both sides are equal. A
// map of 64 by 128 cells at the origin gets columns 64 to 127, each filled from column 63. Returns
// 0 and changes nothing outside the editor, for a map already as wide as high, or when the result
// would not fit.
int32_t CW::ExtendToSquare()
{
    const int32_t width = m_rect.right - m_rect.left;
    const int32_t height = m_rect.bottom - m_rect.top;
    const int32_t newRight = m_rect.left + height;
    // The grown map must still lie in the cell space.
    if (CGame::GetState() != CGame::StateEditor || width >= height || newRight > CCellLayers::Size || m_rect.top < 0 ||
        m_rect.bottom > CCellLayers::Size || m_rect.right < 1)
        return 0;
    CCellLayers& l = CellLayers();
    for (int32_t y = m_rect.top; y < m_rect.bottom; ++y)
    {
        // Each row repeats its own last column, so the terrain continues without a step at the old
        // edge.
        const int32_t from = CellIndex(m_rect.right - 1, y);
        for (int32_t x = m_rect.right; x < newRight; ++x)
        {
            const int32_t to = CellIndex(x, y);
            l.height[to] = l.height[from];
            l.referenceHeight[to] = l.referenceHeight[from];
            l.tunnelHeight[to] = l.tunnelHeight[from];
            l.surface[to] = l.surface[from];
            l.terrainWordA[to] = l.terrainWordA[from];
            l.terrainWordB[to] = l.terrainWordB[from];
            l.resource[to] = l.resource[from];
            l.tunnelByte[to] = l.tunnelByte[from];
            l.water[to] = l.water[from];
            l.decal[to] = l.decal[from];
            // These layers are not copied: the new cells start from 0, and RecomputeCellData works
            // on them below.
            l.cellWord[to] = 0;
            l.flags[to] = 0;
            l.levelTag[0][to] = 0;
            l.levelTag[1][to] = 0;
        }
    }
    m_LevelInfo.m_wWidth = static_cast<uint16_t>(height);
    m_LevelInfo.m_wHeight = static_cast<uint16_t>(height);
    m_LevelInfo.m_dwFlags |= CLevelInfo::FlagSizeFixed;
    // The edge may move only after the copying, since the loops take both the source column and
    // the first new column from it. It must move before the recompute, so that the new cells
    // belong to the map by then.
    m_rect.right = newRight;
    RecomputeCellData(0, 0, 0);
    return 1;
}

int32_t CW::IsSnowCovered(int32_t bx, int32_t by) const
{
    return m_weather.IsSnowCovered(bx, by, 0);
}
