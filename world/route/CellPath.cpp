#include "world/route/CellPath.h"

#include "world/CellLayers.h"
#include "world/route/CellSearch.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteWord.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace route
{

namespace
{

constexpr uint32_t ObstacleOccupancy = 4;
constexpr uint16_t Impassable = 0xFFFF;

uint32_t s_expanded = 0;
SCellSearchTotals s_totals;

// Ends a search: keeps its expanded count for GetLastCellsExpanded and adds it to the running totals.
void EndSearch(uint32_t expanded)
{
    s_expanded = expanded;
    ++s_totals.searches;
    s_totals.cellsExpanded += expanded;
}

// Whether a cell is inside the current world (and the cell space).
bool InSearchBounds(const SSearchBounds& bounds, int32_t x, int32_t y)
{
    return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
}

// Per direction: the cell index step of a neighbour, and the link bit on level 0 that opens the step (IsStepOpen),
// which sits in the neighbour's word for the directions 1, 2, 6 and 7 and in the cell's own word for the others.
constexpr auto NeighbourOffset = []
{
    std::array<int32_t, 8> offsets{};
    for (int32_t j = 0; j < 8; ++j)
        offsets[static_cast<size_t>(j)] = CellIndex(StepX[j], StepY[j]);
    return offsets;
}();
constexpr auto LinkBitOfLevel0 = []
{
    std::array<uint32_t, 8> bits{};
    for (int32_t j = 0; j < 8; ++j)
        bits[static_cast<size_t>(j)] = 1u << ((j & 1) + 2 * (j / 4) + 4);
    return bits;
}();
constexpr uint32_t LinkInNeighbour = 1u << 1 | 1u << 2 | 1u << 6 | 1u << 7;

#if defined(__SSE2__)
// The open neighbours of a cell away from the edges, read as three rows of four cells: the row above from x - 1,
// the cell's own row from x - 1 and the row below from x - 2 (so no read passes the last cell). Lane bits of the
// compare (above 0-3, own 4-7, below 8-11) map to direction bits through a table.
constexpr auto OpenDirectionsOfLanes = []
{
    constexpr int32_t laneOfDirection[8] = {1, 6, 10, 4, 0, 2, 11, 9};
    std::array<uint8_t, 4096> table{};
    for (uint32_t lanes = 0; lanes < 4096; ++lanes)
    {
        uint32_t open = 0;
        for (int32_t j = 0; j < 8; ++j)
            open |= ((lanes >> laneOfDirection[j]) & 1) << j;
        table[lanes] = static_cast<uint8_t>(open);
    }
    return table;
}();

uint32_t OpenNeighbours(const uint16_t* here)
{
    constexpr int32_t Row = CCellLayers::Size;
    const __m128i aboveAndOwn = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(here - Row - 1)),
                                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(here - 1)));
    const __m128i below = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(here + Row - 2));
    const __m128i open = _mm_set1_epi16(static_cast<int16_t>(ScratchOpen));
    const __m128i lanes = _mm_packs_epi16(_mm_cmpeq_epi16(aboveAndOwn, open), _mm_cmpeq_epi16(below, open));
    return OpenDirectionsOfLanes[static_cast<uint32_t>(_mm_movemask_epi8(lanes)) & 0xFFF];
}
#else
uint32_t OpenNeighbours(const uint16_t* here)
{
    uint32_t open = 0;
    for (int32_t j = 0; j < 8; ++j)
        open |= static_cast<uint32_t>(here[NeighbourOffset[static_cast<size_t>(j)]] == ScratchOpen) << j;
    return open;
}
#endif

// The search of FindPath for one level: the cell type and the links are read from the cell words it holds.
template <int32_t Level>
uint32_t SearchCells(int32_t from, int32_t gx, int32_t gy, const uint16_t* terrain, const uint16_t* occupancy,
                     uint16_t owner)
{
    CCellLayers& layers = CellLayers();
    uint16_t* scratch = layers.routeScratch;
    const uint32_t* cellWord = layers.cellWord;
    const uint16_t* tags = layers.levelTag[Level];
    const SSearchBounds bounds = SearchBounds();
    constexpr uint32_t levelPresent = 1u << (CCellLayers::LevelPresentShift + 1);
    // The heap's entries hold cell indices.
    static_assert(CCellLayers::Size == 256);
    CCellHeap::CRun heap(SearchHeap());
    heap.Clear();
    uint32_t expanded = 0;
    heap.Push(static_cast<uint32_t>(CellIndex(gx, gy)), 0);
    scratch[CellIndex(gx, gy)] = 0;
    while (!heap.IsEmpty())
    {
        const uint32_t entry = heap.Pop();
        ++expanded;
        const auto c = static_cast<int32_t>(entry & 0xFFFF);
        const int32_t x = c & 0xFF;
        const int32_t y = c >> 8;
        // A cell's entry carries the cost written for it when it was pushed.
        const uint32_t d = entry >> 16;
        const uint32_t ownWord = cellWord[c];
        // The neighbours still open, bit j for direction j. Away from the edges of the bounds every neighbour lies
        // inside them (and inside the cell space).
        uint32_t open = 0;
        if (x > bounds.left && x < bounds.right - 1 && y > bounds.top && y < bounds.bottom - 1)
            open = OpenNeighbours(scratch + c);
        else
        {
            for (int32_t j = 0; j < 8; ++j)
            {
                const int32_t nx = x + StepX[j];
                const int32_t ny = y + StepY[j];
                if (nx >= bounds.left && nx < bounds.right && ny >= bounds.top && ny < bounds.bottom &&
                    scratch[c + NeighbourOffset[static_cast<size_t>(j)]] == ScratchOpen)
                    open |= 1u << j;
            }
        }
        // Directions in order; what one neighbour gets does not change whether another is open.
        for (; open != 0; open &= open - 1)
        {
            const int32_t j = std::countr_zero(open);
            const int32_t n = c + NeighbourOffset[static_cast<size_t>(j)];
            const uint32_t word = cellWord[n];
            const uint32_t o = CellOccupancy(word, Level);
            const uint32_t linkWord = ((LinkInNeighbour >> j) & 1) != 0 ? word : ownWord;
            if (o != ObstacleOccupancy && (linkWord & (LinkBitOfLevel0[static_cast<size_t>(j)] << (4 * Level))) == 0)
                continue;
            const uint32_t type =
                Level == 0 ? word & CCellLayers::CellTypeMask : ((word & levelPresent) != 0 ? 0u : 15u);
            const uint32_t t = terrain[type];
            const bool own = (o == 1 || o == 2) && owner != 0 && tags[n] == owner;
            const uint32_t k = own ? occupancy[0] : occupancy[o];
            if (t == 0 || k == Impassable || t + k + d >= Impassable)
            {
                scratch[n] = ScratchBlocked;
                continue;
            }
            const auto u = static_cast<uint16_t>(t + k + d);
            heap.Push(static_cast<uint32_t>(n), u);
            scratch[n] = u;
            if (n == from)
            {
                EndSearch(expanded);
                return u;
            }
        }
    }
    EndSearch(expanded);
    return 0;
}

} // namespace

uint32_t FindPath(int32_t fx, int32_t fy, int32_t gx, int32_t gy, int32_t level, const uint16_t* terrain,
                  const uint16_t* occupancy, uint16_t owner)
{
    fx = std::clamp(fx, 0, CCellLayers::Size - 1);
    fy = std::clamp(fy, 0, CCellLayers::Size - 1);
    gx = std::clamp(gx, 0, CCellLayers::Size - 1);
    gy = std::clamp(gy, 0, CCellLayers::Size - 1);
    level = std::clamp(level, 0, CCellLayers::Levels - 1);
    const int32_t from = CellIndex(fx, fy);
    if (level == 0)
        return SearchCells<0>(from, gx, gy, terrain, occupancy, owner);
    return SearchCells<1>(from, gx, gy, terrain, occupancy, owner);
}

namespace
{

// DownhillStep inside the given bounds. The step's link bit lies in the cell's word or in the neighbour's, and both
// are inside the bounds when the neighbour is.
int32_t DownhillStepWithin(const SSearchBounds& bounds, int32_t x, int32_t y, int32_t level)
{
    const CCellLayers& layers = CellLayers();
    const uint16_t* scratch = layers.routeScratch;
    const int32_t c = CellIndex(x, y);
    uint16_t best = scratch[c];
    int32_t chosen = -1;
    // Away from the edges of the bounds every neighbour lies inside them.
    const bool inside = x > bounds.left && x < bounds.right - 1 && y > bounds.top && y < bounds.bottom - 1;
    for (int32_t d = 0; d < 8; ++d)
    {
        if (!inside && !InSearchBounds(bounds, x + StepX[d], y + StepY[d]))
            continue;
        const int32_t n = c + NeighbourOffset[static_cast<size_t>(d)];
        const uint32_t linkWord = layers.cellWord[((LinkInNeighbour >> d) & 1) != 0 ? n : c];
        if ((linkWord & (LinkBitOfLevel0[static_cast<size_t>(d)] << (4 * level))) == 0)
            continue;
        const uint16_t cost = scratch[n];
        if (cost < best)
        {
            best = cost;
            chosen = d;
        }
    }
    return chosen;
}

} // namespace

int32_t DownhillStep(int32_t x, int32_t y, int32_t level)
{
    return DownhillStepWithin(SearchBounds(), x, y, level);
}

uint64_t WalkRoute(int32_t fx, int32_t fy, int32_t level, int32_t movementClass, uint32_t key, CRegionPath& path)
{
    const uint16_t* scratch = CellLayers().routeScratch;
    const int32_t pathSlice = path.empty() ? movementClass & 1 : path[0]->GetSlice();
    const int32_t keySlice = movementClass & 1;
    size_t i = 0;
    bool changed = false;
    uint64_t word = 0;
    int32_t steps = 0;
    int32_t x = fx;
    int32_t y = fy;
    const SSearchBounds bounds = SearchBounds();
    while (steps < MaxRouteSteps)
    {
        const int32_t d = DownhillStepWithin(bounds, x, y, level);
        if (d < 0)
            break;
        x += StepX[d];
        y += StepY[d];
        word = WithRouteStep(word, steps++, d);
        // A cell without a region (an obstacle entered through a closed side) leaves the path alone.
        CPathRegion* t = RegionAt(x, y, level, pathSlice);
        if (t != nullptr && (i >= path.size() || t != path[i].Get()))
        {
            if (i + 1 < path.size() && path[i + 1].Get() == t)
                ++i;
            else
            {
                path.resize(std::min(path.size(), i + 1));
                path.emplace_back(t);
                i = path.size() - 1;
                changed = true;
            }
        }
        if (scratch[CellIndex(x, y)] == 0)
        {
            word |= RouteGoal;
            break;
        }
        if (key != NoStopKey)
        {
            const uint32_t here = CellLayers().region[level][keySlice][CellIndex(x, y)] |
                                  static_cast<uint32_t>(x / ChunkSize) << 8 |
                                  static_cast<uint32_t>(y / ChunkSize) << 12;
            if (here == key)
                break;
        }
    }
    if (changed)
        word |= RoutePathChanged;
    return WithRouteCount(word, steps);
}

uint32_t GetLastCellsExpanded()
{
    return s_expanded;
}

SCellSearchTotals GetCellSearchTotals()
{
    return s_totals;
}

} // namespace route
