/*
 * Answers whether 2 x 2 road blocks and single connected pieces may be laid, reading the shared
 * cell layers and changing nothing on the map. A road block must pass two separate tests: its
 * ground and surfaces must allow it, and a neighbour of its anchor must link it to something. The
 * area check applies both tests to four overlapping blocks and reports the usable ones as a bit
 * mask. Connected pieces follow their own rules, based on one cell's type and occupancy.
 */
#include "objects/buildings/RoadBlocks.h"

#include "objects/buildings/CBuilding.h"
#include "world/CellLayers.h"

namespace roadblocks
{
namespace
{

// Cell types that may anchor a road block, and those a road block connects to.
constexpr uint32_t LastAnchorType = 3;
constexpr uint32_t RoadCellType = 4;
constexpr uint32_t PieceCellType = 5;
// The occupancy a standing object leaves on its cells.
constexpr uint32_t StandingObject = 4;
constexpr int32_t NeighbourDx[4] = {0, 1, 0, -1};
constexpr int32_t NeighbourDy[4] = {-1, 0, 1, 0};

bool Inside(const CInt4& bounds, int32_t x, int32_t y)
{
    return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom && IsCellInside(x, y);
}

uint8_t SurfaceAt(int32_t x, int32_t y)
{
    return CellLayers().surface[CellIndex(x, y)] & CCellLayers::SurfaceKindMask;
}

// The anchor's ground and the block's surfaces allow a new road block there.
bool BlockMayBeLaid(int32_t x, int32_t y)
{
    // Must come first, since the cell index below is only meaningful for a cell on the map.
    if (!IsCellInside(x, y))
        return false;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if ((word & CCellLayers::CellTypeMask) > LastAnchorType || CellOccupancy(word, 0) == StandingObject)
        return false;
    // Only a complete road block is refused as already laid, so one with up to three road cells
    // may still be filled in.
    return IsRoadBlock2x2(x, y) == 0 && IsBlock2x2RoadBarred(x, y) == 0;
}

// Looks at the four cells beside the anchor, not along the block's whole edge. A neighbour counts
// by its cell type or by being the anchor of a full road block, and those outside the bounds are
// passed over.
bool Connects(const CInt4& bounds, int32_t x, int32_t y)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        const int32_t nx = x + NeighbourDx[i];
        const int32_t ny = y + NeighbourDy[i];
        if (!Inside(bounds, nx, ny))
            continue;
        const uint32_t type = CellLayers().cellWord[CellIndex(nx, ny)] & CCellLayers::CellTypeMask;
        if (type == RoadCellType || type == PieceCellType || IsRoadBlock2x2(nx, ny) != 0)
            return true;
    }
    return false;
}

} // namespace

int32_t IsRoadBlock2x2(int32_t x, int32_t y)
{
    for (int32_t dy = 0; dy < 2; ++dy)
    {
        for (int32_t dx = 0; dx < 2; ++dx)
        {
            if (!IsCellInside(x + dx, y + dy) || SurfaceAt(x + dx, y + dy) != RoadSurface)
                return 0;
        }
    }
    return 1;
}

int32_t IsBlock2x2RoadBarred(int32_t x, int32_t y)
{
    for (int32_t dy = 0; dy < 2; ++dy)
    {
        for (int32_t dx = 0; dx < 2; ++dx)
        {
            // Cells off the map are ignored here, whereas IsRoadBlock2x2 fails on them.
            if (IsCellInside(x + dx, y + dy) && SurfaceAt(x + dx, y + dy) == BarredSurface)
                return 1;
        }
    }
    return 0;
}

int32_t CanPlaceRoadBlock(int32_t x, int32_t y, int32_t level, const CInt4& bounds)
{
    if (level != 0 || !BlockMayBeLaid(x, y))
        return 0;
    return Connects(bounds, x, y) ? 1 : 0;
}

int32_t CanPlaceRoadArea(int32_t x, int32_t y, int32_t level, const CInt4& bounds, uint32_t& mask)
{
    mask = 0;
    if (level != 0)
        return 0;
    const auto skipped = [&](int32_t ax, int32_t ay)
    {
        // The bounds are exclusive and a block is two cells wide: with right at 64, anchor 63
        // would reach past the edge, while 62 still fits.
        return ax >= bounds.right - 1 || ay >= bounds.bottom - 1;
    };
    bool anyConnected = false;
    for (int32_t k = 0; k < 4 && !anyConnected; ++k)
    {
        const int32_t ax = x + (k & 1);
        const int32_t ay = y + (k >> 1);
        // One layable block with a connection is enough to admit the area. The second pass then
        // drops the connection test, so if only anchor 0 is connected but 0 and 1 are layable, the
        // mask is 3.
        anyConnected = !skipped(ax, ay) && BlockMayBeLaid(ax, ay) && Connects(bounds, ax, ay);
    }
    if (!anyConnected)
        return 0;
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t ax = x + (k & 1);
        const int32_t ay = y + (k >> 1);
        if (!skipped(ax, ay) && BlockMayBeLaid(ax, ay))
            mask |= 1u << k;
    }
    return mask != 0 ? 1 : 0;
}

int32_t CanPlaceConnectedPiece(int32_t kind, int32_t x, int32_t y, int32_t level, const CInt4& bounds)
{
    constexpr uint32_t FirstUnfit = 8;
    constexpr uint32_t DryObjectCell = 4;
    constexpr uint32_t NotLand = 6;
    constexpr uint32_t HeldCell = 5;
    constexpr uint32_t RoadCell = 7;
    constexpr uint32_t Standing = 4;
    constexpr int32_t WalkwayMode = 4;
    constexpr int32_t PieceMode = 2;
    if (level != 0 || !IsCellInside(x, y))
        return 0;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    const uint32_t type = word & CCellLayers::CellTypeMask;
    if (type >= FirstUnfit || type == DryObjectCell || type == NotLand)
        return 0;
    // Types 0 to 3, 5 and 7 get this far. Walkways accept 0 to 3 and tolerate any occupancy except
    // 4, while the other modes also accept 7 but need an occupancy of 0.
    if (kind == WalkwayMode)
        return type != RoadCell && type != HeldCell && CellOccupancy(word, 0) != Standing ? 1 : 0;
    if (kind == PieceMode && CBuilding::IsExitOrDockCellNear(bounds, x, y, 0))
        return 0;
    return type != HeldCell && CellOccupancy(word, 0) == 0 ? 1 : 0;
}

} // namespace roadblocks
