// The cell-level tools of the computer player's building and road placement: the ring search, the placement test of
// a rectangle of cells, the lazy scan for foreign units, the road-cell test and the road-start visitor.
#include "ai/tasks/SiteSearch.h"

#include "ai/CAIPlayer.h"
#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/RoadBlocks.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace aisite
{
namespace
{

// Tells which cells lie in a block already searched for foreign units. Both maps are shared by all
// computer players, while a scan looks only for the sides foreign to one of them, so a result
// holds only for that player.
CCellBitMap g_siteScannedMap;
// The cells where a scan found a foreign unit. A clear bit proves nothing unless the scanned map
// has the same cell set.
CCellBitMap g_siteForeignUnitMap;

} // namespace

void CCellBitMap::Clear()
{
    std::fill(std::begin(m_words), std::end(m_words), 0u);
}

// A cell outside the map reads as not set, so callers need no range check of their own.
bool CCellBitMap::Test(int32_t x, int32_t y) const
{
    if (!IsCellInside(x, y))
        return false;
    const int32_t bit = CellIndex(x, y);
    // The upper part of the index picks the 32-bit word and the low five bits the place in it:
    // index 70 is bit 6 of word 2.
    return (m_words[bit >> 5] & (1u << (bit & 31))) != 0;
}

void CCellBitMap::Set(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return;
    const int32_t bit = CellIndex(x, y);
    m_words[bit >> 5] |= 1u << (bit & 31);
}

void CCellBitMap::Reset(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return;
    const int32_t bit = CellIndex(x, y);
    m_words[bit >> 5] &= ~(1u << (bit & 31));
}

// Takes block coordinates, not cells: block (2, 3) sets the cells x 8 to 11 and y 12 to 15.
void CCellBitMap::SetBlock(int32_t bx, int32_t by)
{
    for (int32_t dy = 0; dy < 4; ++dy)
    {
        for (int32_t dx = 0; dx < 4; ++dx)
            Set(bx * 4 + dx, by * 4 + dy);
    }
}

CCellBitMap& ScannedMap()
{
    return g_siteScannedMap;
}

CCellBitMap& ForeignUnitMap()
{
    return g_siteForeignUnitMap;
}

// The two maps must be emptied together. A scanned bit left without its unit bit would make an
// occupied cell pass as free of foreign units.
void ClearSearchMaps()
{
    g_siteScannedMap.Clear();
    g_siteForeignUnitMap.Clear();
}

// Approximates the straight distance in whole numbers, with the half rounded down: (-6, 4) gives 6
// + 2 = 8 and (5, 3) gives 5 + 1 = 6.
int32_t OctagonalDistance(int32_t dx, int32_t dy)
{
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

} // namespace aisite

namespace
{

using aisite::OccupancyObject;
using aisite::OccupancyUnits;
using aisite::RoadCellType;

// Side bit that never counts as a foreign side in a block.
constexpr uint32_t PlacementNeutralSideBit = 0x8000;
// Units above this height stand on a higher level.
constexpr int32_t PlacementLevelOneHeight = 8192;
// The bit of a footprint cell in the own-unit mask: 4 x row + column, modulo 32.
constexpr int32_t PlacementOwnUnitRowStride = 4;
// Cell types of open ground for a building on level 0, and for a road.
bool IsPlacementBuildingGround(uint32_t type)
{
    return type == 0 || type == 2 || type == 7;
}
// Types 1 and 3 take a road but no building on level 0.
bool IsPlacementRoadGround(uint32_t type)
{
    return type <= 3 || type == 7;
}

uint32_t PlacementCellWord(int32_t x, int32_t y)
{
    return CellLayers().cellWord[CellIndex(x, y)];
}

uint32_t PlacementCellType(int32_t x, int32_t y)
{
    return PlacementCellWord(x, y) & CCellLayers::CellTypeMask;
}

bool PlacementHasLevel(uint32_t word, int32_t level)
{
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
}

// The occupancy code of a level; levels the cell word has no field for read as blocked.
uint32_t PlacementOccupancy(uint32_t word, int32_t level)
{
    return level >= 0 && level < CCellLayers::Levels ? CellOccupancy(word, level) : OccupancyObject;
}

// A cell the placement test remembers until the block's foreign units are known.
struct CPlacementPendingUnitCell
{
    int32_t x;
    int32_t y;
    // The place of the cell in the own-unit mask, set once the scan finds no foreign unit there.
    int32_t bit;
    // The sides the scan has to look for, taken from the player mask of the cell's block.
    uint32_t foreignSides;
};
// Scratch of the placement test, emptied before and after use.
std::vector<CPlacementPendingUnitCell> g_placementPendingUnitCells;

// The adjacent-building walk of one side of the rectangle: false when a building there forbids the placement.
bool PlacementSideAllows(int32_t side, int32_t x, int32_t y, int32_t level, int32_t width, int32_t depth,
                         bool rowsOfTwo)
{
    // Side codes of the mask: 0 above, 1 right, 2 below, 3 left.
    const bool row = side == 0 || side == 2;
    // The line lies just outside the rectangle: with x = 10 and width 3 the left side is column 9
    // and the right side column 13. Corner cells belong to no side.
    const int32_t fixed = side == 0 ? y - 1 : side == 2 ? y + depth : side == 3 ? x - 1 : x + width;
    const int32_t count = row ? width : depth;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t cx = row ? x + i : fixed;
        const int32_t cy = row ? fixed : y + i;
        if (!IsCellInside(cx, cy) || PlacementOccupancy(PlacementCellWord(cx, cy), level) != OccupancyObject)
            continue;
        CRefPtr<CMapObject> object;
        GetObjectInCell(cx, cy, level, object, nullptr);
        // Other objects beside the plot do not matter; only buildings can forbid it.
        if (object.Get() == nullptr || !IsA(object->GetClassId(), ClassIds::Building))
            continue;
        if (!rowsOfTwo)
            return false;
        // The first building met decides for the whole side. It is accepted only if it has no
        // further building on its side of the same code, so the plot may make a pair but not a
        // third in line.
        return static_cast<CBuilding*>(object.Get())->HasBuildingOnSide(side) == 0;
    }
    return true;
}

// Every cell of the line beside the rectangle on the road side is a road cell.
bool PlacementRoadLineAlongside(int32_t roadSide, int32_t x, int32_t y, int32_t width, int32_t depth)
{
    const bool row = roadSide == 0 || roadSide == 2;
    const int32_t fixed = roadSide == 0 ? y - 1 : roadSide == 2 ? y + depth : roadSide == 3 ? x - 1 : x + width;
    const int32_t count = row ? width : depth;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t cx = row ? x + i : fixed;
        const int32_t cy = row ? fixed : y + i;
        // A single gap or map edge along the line fails the plot. Only the cell type counts here,
        // while CanLayRoadCell also accepts 2 x 2 road blocks as road.
        if (!IsCellInside(cx, cy) || PlacementCellType(cx, cy) != RoadCellType)
            return false;
    }
    return true;
}

// Ground that a road may take: open ground type, not road already, not barred and nothing standing there.
bool PlacementCanTakeRoad(int32_t x, int32_t y)
{
    // The range check has to come first, because the later tests read the cell word by index.
    return IsCellInside(x, y) && IsPlacementRoadGround(PlacementCellType(x, y)) &&
           roadblocks::IsRoadBlock2x2(x, y) == 0 && roadblocks::IsBlock2x2RoadBarred(x, y) == 0 &&
           CellOccupancy(PlacementCellWord(x, y), 0) != OccupancyObject;
}

} // namespace

// A road cell must join an existing road over one of its four edges; diagonal contact does not
// count. The mask gets bit d for each road neighbour in direction d, so roads in directions 0 and
// 2 give 5. It may be non-zero although the result is 0, when the cell itself is barred or
// occupied.
int32_t CanLayRoadCell(int32_t x, int32_t y, int32_t& mask)
{
    mask = 0;
    if (!IsCellInside(x, y) || !IsPlacementRoadGround(PlacementCellType(x, y)))
        return 0;
    for (int32_t d = 0; d < 4; ++d)
    {
        const int32_t nx = x + aisite::DirectionDx[d];
        const int32_t ny = y + aisite::DirectionDy[d];
        if (!IsCellInside(nx, ny))
            continue;
        if (PlacementCellType(nx, ny) == RoadCellType || roadblocks::IsRoadBlock2x2(nx, ny) != 0)
            mask |= 1 << d;
    }
    return mask != 0 && roadblocks::IsRoadBlock2x2(x, y) == 0 && roadblocks::IsBlock2x2RoadBarred(x, y) == 0 &&
                   CellOccupancy(PlacementCellWord(x, y), 0) != OccupancyObject
               ? 1
               : 0;
}

// Walks square rings from firstRadius outwards until the visitor accepts a cell. Returns 1 with
// that cell in the out values; on 0 they are left untouched, so a visitor that only collects must
// keep its own result.
int32_t CAIPlayer::RingSearch(int32_t cx, int32_t cy, int32_t level, int32_t firstRadius, int32_t lastRadius,
                              const RingVisitor& visitor, int32_t& outX, int32_t& outY, int32_t& outLevel)
{
    // The sums of centre and radius are done in 64 bits, so a large radius cannot overflow them.
    const int64_t left = m_rcMap.left;
    const int64_t top = m_rcMap.top;
    const int64_t right = m_rcMap.right;
    const int64_t bottom = m_rcMap.bottom;
    auto inside = [&](int64_t x, int64_t y)
    {
        return x >= left && x <= right && y >= top && y <= bottom;
    };
    // The visitor gets this copy by reference and may move the limit while the search runs; the
    // loop compares with it anew before each ring. TestRoadStart uses this to stop soon after its
    // first find.
    int32_t last = lastRadius;
    // Offers one cell; true when the visitor took it.
    auto offer = [&](int64_t x, int64_t y, int32_t r)
    {
        // The bounds are tested before the visitor is called, so it sees only cells of the usable
        // map.
        if (!inside(x, y) || visitor(static_cast<int32_t>(x), static_cast<int32_t>(y), level, r, last) == 0)
            return false;
        outX = static_cast<int32_t>(x);
        outY = static_cast<int32_t>(y);
        outLevel = level;
        return true;
    };
    for (int32_t r = firstRadius; r <= last; ++r)
    {
        const int64_t x0 = int64_t{cx} - r;
        const int64_t x1 = int64_t{cx} + r;
        const int64_t y0 = int64_t{cy} - r;
        const int64_t y1 = int64_t{cy} + r;
        // A ring around the whole usable map offers nothing, nor does any ring after it.
        if (x0 < left && x1 > right && y0 < top && y1 > bottom)
            return 0;
        // The rows, then the columns, each from its middle outwards: offsets 0, +1, -1, +2, -2, ...
        for (int32_t rowIndex = 0; rowIndex < 2; ++rowIndex)
        {
            const int64_t y = rowIndex == 0 ? y0 : y1;
            if (y < top || y > bottom)
                continue;
            if (offer(cx, y, r))
                return 1;
            for (int64_t k = 1; k <= r; ++k)
            {
                if (offer(cx + k, y, r) || offer(cx - k, y, r))
                    return 1;
            }
        }
        for (int32_t columnIndex = 0; columnIndex < 2; ++columnIndex)
        {
            const int64_t x = columnIndex == 0 ? x0 : x1;
            // The ring of radius 0 is a single cell, which the rows have offered already.
            if (r == 0 || x < left || x > right)
                continue;
            if (offer(x, cy, r))
                return 1;
            // Stops one short of the corners, which belong to the rows: at radius 2 the rows cover
            // offsets -2 to 2 and the columns -1 to 1.
            for (int64_t k = 1; k < r; ++k)
            {
                if (offer(x, cy + k, r) || offer(x, cy - k, r))
                    return 1;
            }
        }
        // Leaves before the increment, which would overflow here.
        if (r == INT32_MAX)
            break;
    }
    return 0;
}

// Runs the cheap tests first: ground and occupancy, neighbouring buildings, then the road line.
// Only a rectangle that passes them all pays for scanning blocks for foreign units. ownUnits is
// meaningful only on 1, since a failure may leave it partly filled, and it stays 0 unless both
// allowUnits and checkUnits are set.
int32_t CAIPlayer::TestPlacementArea(int32_t x, int32_t y, int32_t level, int32_t width, int32_t depth, uint32_t sides,
                                     int32_t roadSide, int32_t allowUnits, int32_t checkUnits, uint32_t& ownUnits)
{
    ownUnits = 0;
    g_placementPendingUnitCells.clear();
    // Without a player no side is taken as own, so every side but the neutral bit counts as
    // foreign below.
    const uint32_t ownSide = m_pPlayer != nullptr ? 1u << (m_pPlayer->GetNumber() & 15) : 0;
    const CCellLayers& layers = CellLayers();
    // Each failure goes through here, so that no pending cell is left over in the shared scratch.
    auto fail = []
    {
        g_placementPendingUnitCells.clear();
        return 0;
    };
    for (int32_t row = 0; row < depth; ++row)
    {
        for (int32_t column = 0; column < width; ++column)
        {
            const int32_t cx = x + column;
            const int32_t cy = y + row;
            if (!IsCellInside(cx, cy))
                return fail();
            const uint32_t word = layers.cellWord[CellIndex(cx, cy)];
            // Level 0 is judged by the ground type, higher levels only by whether the cell has
            // that level.
            if (level == 0 ? !IsPlacementBuildingGround(word & CCellLayers::CellTypeMask)
                           : !PlacementHasLevel(word, level))
                return fail();
            const uint32_t occupancy = PlacementOccupancy(word, level);
            if (allowUnits == 0)
            {
                if (occupancy != 0)
                    return fail();
                continue;
            }
            // These two codes block the plot even when units are allowed on it.
            if (occupancy == 3 || occupancy == OccupancyObject)
                return fail();
            if (checkUnits == 0 || occupancy != OccupancyUnits)
                continue;
            // Row 2, column 1 gives bit 9. The bits tell cells apart only in a footprint of at
            // most 4 columns and 8 rows.
            const int32_t bit = (PlacementOwnUnitRowStride * row + column) & 31;
            // The mask covers the whole block, not the cell. If no foreign side is left in it, the
            // unit here needs no scan and is counted as own at once.
            const uint32_t foreign =
                layers.blockPlayerMask[BlockIndex(cx >> CCellLayers::BlockShift, cy >> CCellLayers::BlockShift)] &
                ~(ownSide | PlacementNeutralSideBit);
            if (foreign != 0)
            {
                // An unscanned cell is put off instead of scanned now, since a later cell or side
                // may still rule the plot out. Its own-unit bit is set in the last loop.
                if (!aisite::ScannedMap().Test(cx, cy))
                {
                    g_placementPendingUnitCells.push_back({cx, cy, bit, foreign});
                    continue;
                }
                if (aisite::ForeignUnitMap().Test(cx, cy))
                    return fail();
            }
            ownUnits |= 1u << bit;
        }
    }
    const bool rowsOfTwo = (m_dwFeatures & FeaturePlacementOption) != 0;
    // Sides in the order above, below, left, right.
    for (const int32_t side : {0, 2, 3, 1})
    {
        if ((sides & (1u << side)) != 0 && !PlacementSideAllows(side, x, y, level, width, depth, rowsOfTwo))
            return fail();
    }
    // A road side of -1 asks for no road; any other value can be met on level 0 only.
    if (roadSide != -1 && (level != 0 || !PlacementRoadLineAlongside(roadSide, x, y, width, depth)))
        return fail();
    for (const CPlacementPendingUnitCell& cell : g_placementPendingUnitCells)
    {
        const int32_t bx = cell.x >> CCellLayers::BlockShift;
        const int32_t by = cell.y >> CCellLayers::BlockShift;
        // Asked again because an earlier pending cell may have had the same block scanned a moment
        // ago. Two pending cells of one block thus cost one scan.
        if (!aisite::ScannedMap().Test(cell.x, cell.y))
        {
            aisite::ScannedMap().SetBlock(bx, by);
            ScanBlockForForeignUnits(cell.foreignSides, bx, by);
        }
        // The scan has now settled what the block mask left open: whether the foreign unit stands
        // on this very cell or elsewhere in the block.
        if (aisite::ForeignUnitMap().Test(cell.x, cell.y))
            return fail();
        ownUnits |= 1u << cell.bit;
    }
    g_placementPendingUnitCells.clear();
    return 1;
}

// Adds the cells of foreign units in one block to the foreign-unit map. It does not mark the block
// as scanned; the caller does that with SetBlock.
void CAIPlayer::ScanBlockForForeignUnits(uint32_t sideMask, int32_t bx, int32_t by)
{
    if (bx < 0 || by < 0 || bx >= CCellLayers::Blocks || by >= CCellLayers::Blocks)
        return;
    CRefArray dropped;
    // Pruning comes before the bucket is fetched, so that the loop walks the list as pruning
    // leaves it.
    objectgrid::PruneGridBucket(bx, by, dropped);
    CGridBucket* bucket = GridBucket(bx, by);
    if (bucket == nullptr)
        return;
    for (CRefObject* entry : *bucket)
    {
        auto* object = static_cast<CGeneric*>(entry);
        if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Moveable))
            continue;
        auto* unit = static_cast<CMoveable*>(object);
        // Units on their way do not hold the cell, and units at height 8192 or more belong to a
        // higher level; neither blocks a plot on the ground.
        if ((unit->GetPlayerMask() & sideMask) == 0 || (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0 ||
            unit->IsExcludedFromLookups() || unit->GetPosition().z >= PlacementLevelOneHeight)
            continue;
        aisite::ForeignUnitMap().Set(unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY());
    }
}

// Ring visitor that looks for a road cell and tries a new road out of it in all four directions.
// It returns 0 even after a find, so that RingSearch goes on and the best start can be chosen
// among several.
int32_t CAIPlayer::TestRoadStart(int32_t x, int32_t y, int32_t level, int32_t radius, int32_t& lastRadius,
                                 CAIRoadStartSearch& search)
{
    if (!IsCellInside(x, y) || (PlacementCellType(x, y) != RoadCellType && roadblocks::IsRoadBlock2x2(x, y) == 0))
        return 0;
    for (int32_t d = 0; d < 4; ++d)
    {
        const int32_t nx = x + aisite::DirectionDx[d];
        const int32_t ny = y + aisite::DirectionDy[d];
        // The one-cell test spares the much longer walk of TestRoadLine. Mode 0 makes the second
        // lane of a double road join the existing road behind it as well.
        if (!PlacementCanTakeRoad(nx, ny) || TestRoadLine(nx, ny, d, search.doubleRoad, 0) == 0)
            continue;
        // The builders must reach the existing road cell, not the new one, while the distance from
        // enemy starts is judged at the new cell.
        if (route::IsReachable(0, 1, search.refX, search.refY, search.refLevel, x, y, level) != 0 &&
            IsNearEnemyStart(nx, ny, level) == 0)
            KeepBestRoadStart(nx, ny, level, d, radius, lastRadius, search);
    }
    return 0;
}

// Adds up the distances of both ends of the planned road from the base, and the lowest sum wins.
// With a reach of 12, a start 10 cells off that leads straight away scores 10 + 22 = 32, and one
// that leads back past the base 10 + 2 = 12.
int32_t CAIPlayer::KeepBestRoadStart(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t radius,
                                     int32_t& lastRadius, CAIRoadStartSearch& search)
{
    const int32_t reach = 3 * m_nMaxBuildingWidth;
    const int32_t dx = x - search.baseX;
    const int32_t dy = y - search.baseY;
    const int32_t score =
        aisite::OctagonalDistance(dx, dy) + aisite::OctagonalDistance(dx + reach * aisite::DirectionDx[direction & 3],
                                                                      dy + reach * aisite::DirectionDy[direction & 3]);
    // A best radius of -1 means nothing found yet, so the caller must set it before the search;
    // bestScore is not read until then.
    const bool first = search.bestRadius == -1;
    // On a tie the earlier find stays, which lies on the same or a nearer ring.
    if (!first && score >= search.bestScore)
        return 0;
    search.bestX = x;
    search.bestY = y;
    search.bestLevel = level;
    search.bestDirection = direction;
    search.bestRadius = radius;
    search.bestScore = score;
    // Only the first find narrows the search, to five more rings: found at radius 7, it ends after
    // 12 at the latest. The min keeps it from running past the old limit, and the check keeps the
    // sum from overflowing.
    if (first && radius < INT32_MAX - 5)
        lastRadius = std::min(lastRadius, radius + 5);
    return 0;
}
