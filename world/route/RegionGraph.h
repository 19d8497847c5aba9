#pragma once

#include "core/CInt4.h"
#include "world/route/CPathRegion.h"

#include <cstdint>

// The movement regions of the shared cell space: per chunk of 16 x 16 cells, level and movement class, the connected
// cells, linked with the touching regions of the neighbouring chunks. Class 0 admits cell types 0-7 and class 2
// types 8-10, both in slice 0 of the region layers; class 1 admits types 0-10 in slice 1.
namespace route
{

constexpr int32_t ChunkSize = 16;
constexpr int32_t ChunkCount = 16;
constexpr int32_t ClassCount = 3;
constexpr int32_t MaxRegionsPerChunk = 255;
// Directions: N, E, S, W, NW, NE, SE, SW.
constexpr int32_t StepX[8] = {0, 1, 0, -1, -1, 1, 1, -1};
constexpr int32_t StepY[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
constexpr uint32_t NoPath = 0x7FFFFFFF;

// The cell type as the regions see it: on level 1, 0 where the tunnel level has floor, else 15.
uint32_t LevelCellType(int32_t x, int32_t y, int32_t level);
// Whether the step from (x, y) in direction d is open on the level (false off the cell space).
bool IsStepOpen(int32_t x, int32_t y, int32_t d, int32_t level);
// The distance estimate: the larger difference plus half the smaller.
int32_t DistanceEstimate(int32_t dx, int32_t dy);

// The region of a cell in a slice, or null.
CPathRegion* RegionAt(int32_t x, int32_t y, int32_t level, int32_t slice);

// Dismantles and rebuilds one chunk's regions. Answers 1.
int32_t BuildChunkRegions(int32_t cx, int32_t cy, int32_t level);
// The chunks touching the rectangle that hold a cell reading otherwise than when the chunk's regions of the level
// were last built (its type, passage bits or tunnel floor as those regions see them): the cells of the smallest
// block of chunks holding them all, empty when there are none.
CInt4 ChangedChunkCells(const CInt4& rect, int32_t level);
// Forgets what every chunk's last build read, as at start-up (tests reset the cell layers with it).
void ForgetBuiltCells();
// Dismantles a chunk's regions and clears its cells in both slices of the level.
void ClearChunkRegions(int32_t cx, int32_t cy, int32_t level);
// Links the touching same-class regions of two adjacent chunks.
void LinkChunkRegions(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t level);
// The relinking of a region rebuild: while one is open no cell word or region number changes, so what the link
// searches learn of a chunk's cells holds until it closes. Passes do not nest.
class CLinkPass
{
public:
    CLinkPass();
    ~CLinkPass();
    CLinkPass(const CLinkPass&) = delete;
    CLinkPass& operator=(const CLinkPass&) = delete;
};
// Whether chunk builds and the link searches of a link pass may be copied from earlier ones that read alike (tests
// compare both ways; on by default).
void SetRegionCopies(bool on);
// The link searches answered so far by copying an earlier one (tests, benchmarks).
int64_t GetLinkSearchesCopied();
// Puts the links of every region of the level in the order a rebuild of the whole map gives them, so that a map
// changed a few chunks at a time searches as the same map built at once (a loaded game) does. Chunk links come in
// the order of the chunk pairs' linking and then of the other region's place in its list; passage links follow.
void SortRegionLinks(int32_t level);
// Adds the passage links of the passage objects standing in a chunk.
void LinkPassageRegions(int32_t cx, int32_t cy, int32_t level);
constexpr uint16_t NoPassageExit = 0xFFFF;
// Where the passage object on a cell leads (index 0), or the entry index - 1 of the objects that lead to it (index 1
// and up): 256 and the cell (and level) replaced by the exit's, or NoPassageExit.
uint16_t GetPassageExit(int32_t index, int32_t& x, int32_t& y, int32_t& level);
// The travel cost between two touching regions (their representative cells and numbers), 0 when they do not
// connect. The search window must be prepared.
uint32_t RegionLinkCost(int32_t rx, int32_t ry, int32_t sx, int32_t sy, int32_t level, int32_t slice, int32_t rNumber,
                        int32_t sNumber);

// Cheapest-cost search over the links; the goal's cost (saturated at 0xFFFF), 0 when it cannot be reached.
uint32_t SearchRegionGraph(CPathRegion* start, CPathRegion* goal);
// After a search: the path from start to reached into path (appended at the end, the rest inserted in front) and
// the passage bits of its links (bit k: the link between entries k and k + 1).
void BuildRegionPath(CPathRegion* start, CPathRegion* reached, CRegionPath& path, uint32_t& bits);
// The current search stamp.
uint16_t GetRegionStamp();
// Sets the search stamp (tests).
void SetRegionStamp(uint16_t stamp);

// The region path between two cells; the number of regions, 0 for equal cells (the path emptied), -1 without path.
int32_t GetRegionPath(int32_t x1, int32_t y1, int32_t level1, int32_t x2, int32_t y2, int32_t level2,
                      int32_t movementClass, int32_t exact, CRegionPath& path);
// 1 when the second cell can be reached from the first.
int32_t IsReachable(int32_t movementClass, int32_t exact, int32_t x1, int32_t y1, int32_t level1, int32_t x2,
                    int32_t y2, int32_t level2);
// The region at the cell, or the first met on rings up to the radius; null when none.
CPathRegion* FindNearbyRegion(int32_t movementClass, int32_t x, int32_t y, int32_t level, int32_t radius);
// An estimate of the travel length in cells; NoPath when there is none.
uint32_t EstimateRouteLength(int32_t movementClass, int32_t exact, int32_t x1, int32_t y1, int32_t level1, int32_t x2,
                             int32_t y2, int32_t level2);

// The regions made in total and the trace lines of chunks that ran out of region numbers (tests, benchmarks).
int32_t GetRegionsRefused();

} // namespace route
