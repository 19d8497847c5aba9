#pragma once

#include <cstdint>

struct CAIBuildingType;

// The cell-level tools with which a computer player places its buildings and roads: the bit maps of one site search,
// the road-cell test shared with the side's road command, and the records that the ring-search visitors fill (the
// CAIPlayer operations RingSearch, TestPlacementArea, ScanBlockForForeignUnits, TestRoadStart and KeepBestRoadStart
// live in SiteSearch.cpp; the building-site search in BuildingOrders.cpp).
namespace aisite
{

inline constexpr int32_t GridSize = 256;
// The four directions of the neighbour tests: 0 north, 1 east, 2 south, 3 west.
inline constexpr int32_t DirectionDx[4] = {0, 1, 0, -1};
inline constexpr int32_t DirectionDy[4] = {-1, 0, 1, 0};
// Cell type of a road cell.
inline constexpr uint32_t RoadCellType = 4;
// Occupancy codes of a level: units stand there; an object such as a building stands there.
inline constexpr uint32_t OccupancyUnits = 2;
inline constexpr uint32_t OccupancyObject = 4;

// One bit per cell of the 256 x 256 grid, rows of 256 bits (8 KB). Cells outside the grid read as clear and are not
// written.
class CCellBitMap
{
public:
    void Clear();
    bool Test(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y);
    void Reset(int32_t x, int32_t y);
    // The 16 bits of a 4 x 4 block at once.
    void SetBlock(int32_t bx, int32_t by);

private:
    uint32_t m_words[GridSize * GridSize / 32] = {};
};

// The two maps of a building-site search, shared by every computer player of the process (scratch, never game
// state): the blocks scanned for foreign units, and the cells where a standing foreign unit was found.
CCellBitMap& ScannedMap();
CCellBitMap& ForeignUnitMap();
// Clears both; the site search does so once before it starts.
void ClearSearchMaps();

// max(|dx|, |dy|) + min(|dx|, |dy|) / 2: the distance of the site and road rules.
int32_t OctagonalDistance(int32_t dx, int32_t dy);

} // namespace aisite

// What a building-site search looks for and what it found (the visitor data of CAIPlayer::TestBuildingSite).
struct CAISiteSearch
{
    int32_t type = -1;
    int32_t clearSite = 0;
    const CAIBuildingType* category = nullptr;
    // Where the builders are: a site must be reachable from there.
    int32_t refX = 0;
    int32_t refY = 0;
    int32_t refLevel = 0;
    int32_t requiredDirection = -1;
    // The site taken: the ring it lay on (-1 none yet), its entrance cell, level and direction, and the cells of the
    // footprint where the side's own units stand (bit 4 x row + column).
    int32_t radius = -1;
    int32_t x = -1;
    int32_t y = -1;
    int32_t level = -1;
    int32_t direction = -1;
    uint32_t ownUnits = 0;
};

// What a road-start search looks for and the best start seen (the visitor data of CAIPlayer::TestRoadStart).
struct CAIRoadStartSearch
{
    int32_t doubleRoad = 0;
    int32_t baseX = 0;
    int32_t baseY = 0;
    int32_t refX = 0;
    int32_t refY = 0;
    int32_t refLevel = 0;
    int32_t bestRadius = -1;
    int32_t bestScore = 0;
    int32_t bestX = -1;
    int32_t bestY = -1;
    int32_t bestLevel = -1;
    int32_t bestDirection = -1;
};

// Whether a road cell may be laid at (x, y): open ground (type 0, 1, 2, 3 or 7) next to a road (bit d of mask for
// each direction d whose neighbour is a road cell or an all-road 2 x 2 block), not road already, not barred and with
// no object standing there. The computer sides' road command uses it too.
int32_t CanLayRoadCell(int32_t x, int32_t y, int32_t& mask);
// Ring-search visitor: whether the cell is free ground on the level (nothing standing there; on level 0 a ground type
// below 8 and a cell byte without bit 3, above the level present).
int32_t IsFreeGroundCell(int32_t x, int32_t y, int32_t level);
