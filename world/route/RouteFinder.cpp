/*
 * Turns a query between two cells into the next few steps by narrowing twice: a path of regions
 * picks a nearby goal cell, then a cell search in a window around at most three of those regions
 * builds a cost field that is walked downhill. The caller's region path is the memory between
 * queries, trimmed as the unit advances and emptied to force a rebuild. Region stamps and the
 * scratch layer are shared by all queries, so the stamp lookups must follow their region search
 * directly and the walk must follow its cell search. TraceRoute repeats the query and jumps
 * through passages itself.
 */
#include "world/route/RouteFinder.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CTimerTable.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/WorldTimers.h"
#include "world/route/CellPath.h"
#include "world/route/CellSearch.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteWord.h"

#include <algorithm>
#include <cstdlib>

namespace route
{

namespace
{

// Tested on the cell word first, so that FindPassageCell looks up regions and exits only for cells
// carrying this bit.
constexpr uint32_t PassageObject = 0x40000;
// Applied to each axis on its own and inclusive: a target 32 columns and 32 rows away still
// qualifies, one 33 columns away does not.
constexpr int32_t ShortRouteReach = 32;
constexpr int32_t ShortRouteMargin = 16;

// Pulls a coordinate onto the nearest cell of the map, so that it can be used to index the cell
// layers.
int32_t ClampCell(int32_t v)
{
    return std::clamp(v, 0, CCellLayers::Size - 1);
}

int32_t ClampLevel(int32_t level)
{
    return std::clamp(level, 0, CCellLayers::Levels - 1);
}

// The word of a's link to b, 0 when a holds none (a dismantled region holds no links).
uint16_t LinkWordTo(const CPathRegion* a, const CPathRegion* b)
{
    // Scans from the last link, so when a holds several links to b the one added last decides. In
    // a sorted list passage links follow the chunk links and are therefore found first.
    for (int32_t i = a->GetLinkCount() - 1; i >= 0; --i)
    {
        if (a->GetLink(i) == b)
            return a->GetLinkWord(i);
    }
    return 0;
}

bool IsPassageLink(const CPathRegion* a, const CPathRegion* b)
{
    // Regions without a link give the word 0 and so count as having no passage between them.
    return (LinkWordTo(a, b) & CPathRegion::LinkPassage) != 0;
}

// The reached region nearest to the goal among one chunk's regions, or null.
CPathRegion* NearestStampedInChunk(int32_t cx, int32_t cy, int32_t gx, int32_t gy, int32_t level)
{
    CPathRegion* best = nullptr;
    int32_t bestDistance = 0;
    for (CPathRegion* region : RegionList(level, cx, cy))
    {
        // A stamp equal to the current one marks a region reached by the latest search; older
        // marks need no clearing.
        if (region->m_stamp != GetRegionStamp())
            continue;
        const int32_t distance = DistanceEstimate(region->m_x - gx, region->m_y - gy);
        // On equal distance the region listed first is kept.
        if (best == nullptr || distance < bestDistance)
        {
            best = region;
            bestDistance = distance;
        }
    }
    return best;
}

// The cheapest region reached by the last search among those of the 3 x 3 cells around a cell, or null.
CPathRegion* CheapestStampedAround(int32_t x, int32_t y, int32_t level, int32_t slice)
{
    CPathRegion* best = nullptr;
    for (int32_t cx = x - 1; cx <= x + 1; ++cx)
    {
        for (int32_t cy = y - 1; cy <= y + 1; ++cy)
        {
            CPathRegion* region = RegionAt(cx, cy, level, slice);
            // The stamp is tested before the cost because the cost of a region the latest search
            // did not reach is left from an earlier one.
            if (region != nullptr && region->m_stamp == GetRegionStamp() &&
                (best == nullptr || region->m_cost < best->m_cost))
                best = region;
        }
    }
    return best;
}

// The goal of a leg without passage: the to cell within the last region of a short path, else the third region's
// representative cell. False when the goal is the from cell.
bool ChooseGoal(const CRegionPath& path, int32_t fx, int32_t fy, int32_t tx, int32_t ty, int32_t tl, int32_t slice,
                int32_t& w, int32_t& gx, int32_t& gy)
{
    // The path must not be empty, since w becomes count - 1 and indexes it. One region gives w =
    // 0, two give w = 1, and three or more give w = 2.
    const auto count = static_cast<int32_t>(path.size());
    if (count >= 3)
    {
        w = 2;
        gx = path[2]->m_x;
        gy = path[2]->m_y;
        return true;
    }
    w = count - 1;
    gx = tx;
    gy = ty;
    // The path may end in a substitute region when the target could not be reached. The target
    // cell then lies outside it and is moved to the nearest cell of that region.
    const CPathRegion* last = path[static_cast<size_t>(w)].Get();
    if (RegionAt(tx, ty, tl, slice) != last)
        ClampGoalToRegion(gx, gy, last);
    // False means that the unit already stands on the best cell it can get to.
    return gx != fx || gy != fy;
}

} // namespace

int32_t FindPassageCell(int32_t& x, int32_t& y, const CPathRegion* a, const CPathRegion* b)
{
    const int32_t level = a->GetLevel();
    const int32_t slice = a->GetSlice();
    // A region lies within one chunk, so scanning the chunk of its representative cell covers it
    // whole: m_x = 37 gives chunk 2 and the columns 32 to 47.
    const int32_t cx = a->m_x / ChunkSize;
    const int32_t cy = a->m_y / ChunkSize;
    for (int32_t px = cx * ChunkSize; px < (cx + 1) * ChunkSize; ++px)
    {
        for (int32_t py = cy * ChunkSize; py < (cy + 1) * ChunkSize; ++py)
        {
            if ((CellLayers().cellWord[CellIndex(px, py)] & PassageObject) == 0 ||
                RegionAt(px, py, level, slice) != a)
                continue;
            // Works on copies because GetPassageExit overwrites its arguments with the exit, while
            // the caller wants the cell of the entrance.
            int32_t ex = px;
            int32_t ey = py;
            int32_t el = level;
            if (GetPassageExit(0, ex, ey, el) == NoPassageExit)
                continue;
            // The exit is looked up in a's slice, so both ends of a passage leg belong to the same
            // slice. The first match in column order wins, and x and y stay untouched when there
            // is none.
            if (RegionAt(ex, ey, ClampLevel(el), slice) == b)
            {
                x = px;
                y = py;
                return 1;
            }
        }
    }
    return 0;
}

void ClampGoalToRegion(int32_t& x, int32_t& y, const CPathRegion* region)
{
    const int32_t level = region->GetLevel();
    const int32_t slice = region->GetSlice();
    bool found = false;
    int32_t best = 0;
    int32_t bx = x;
    int32_t by = y;
    // The region's rectangle is half open: m_x1 and m_y1 are the first column and row beyond it.
    for (int32_t cx = region->m_x0; cx < region->m_x1; ++cx)
    {
        for (int32_t cy = region->m_y0; cy < region->m_y1; ++cy)
        {
            // The rectangle can also cover cells of other regions or of none.
            if (RegionAt(cx, cy, level, slice) != region)
                continue;
            const int32_t distance = DistanceEstimate(cx - x, cy - y);
            if (!found || distance < best)
            {
                found = true;
                best = distance;
                bx = cx;
                by = cy;
            }
        }
    }
    // Written back only after the scan, because every distance is measured from the cell that was
    // passed in.
    x = bx;
    y = by;
}

CPathRegion* FindNearestReachedRegion(int32_t sx, int32_t sy, int32_t gx, int32_t gy, int32_t level)
{
    const int32_t gcx = gx / ChunkSize;
    const int32_t gcy = gy / ChunkSize;
    // The offset runs from the goal's chunk to the start's, so step 0 is the goal's chunk and the
    // last step the start's.
    const int32_t dx = sx / ChunkSize - gcx;
    const int32_t dy = sy / ChunkSize - gcy;
    const int32_t major = std::max(std::abs(dx), std::abs(dy));
    for (int32_t step = 0; step <= major; ++step)
    {
        int32_t cx = gcx;
        int32_t cy = gcy;
        // With both cells in one chunk there is a single step, and the division by major must be
        // skipped.
        if (major != 0)
        {
            // The division truncates toward zero. With dx = 4 and dy = -2 the offsets are (0, 0),
            // (1, 0), (2, -1), (3, -1) and (4, -2).
            cx += dx * step / major;
            cy += dy * step / major;
        }
        if (CPathRegion* found = NearestStampedInChunk(cx, cy, gx, gy, level))
            return found;
    }
    return nullptr;
}

int32_t FindShortRoute(int32_t fx, int32_t fy, int32_t fl, int32_t tx, int32_t ty, int32_t tl, int32_t movementClass,
                       const uint16_t* terrain, const uint16_t* occupancy, uint16_t owner, CRegionPath& path,
                       uint64_t& route)
{
    // Each answer of 0 leaves path and route as they were, so that FindRoute can go on with the
    // region path it was given.
    if (g_bRPGGame.load() == 0 || fl != tl || std::abs(tx - fx) > ShortRouteReach ||
        std::abs(ty - fy) > ShortRouteReach || movementClass != 0)
        return 0;
    // Slice 0 holds regions of class 0 and class 2, so the class has to be checked as well.
    CPathRegion* from = RegionAt(fx, fy, fl, 0);
    const CPathRegion* to = RegionAt(tx, ty, tl, 0);
    if (from == nullptr || to == nullptr || from->GetClass() != 0 || to->GetClass() != 0)
        return 0;
    // The window: 16 cells around both cells, its edge at the latest on the ring just inside the world's border.
    const CW* world = CGame::GetCurrentWorld();
    const SSearchBounds bounds = SearchBounds();
    const int32_t border = world != nullptr ? world->m_nBorder : 0;
    // With bounds.left = 0, a border of 10 and cells at columns 30 and 40, the left edge is max(9,
    // 14) = 14. Near the border it would be 9, which leaves column 10 as the first open one.
    const int32_t left = std::max(bounds.left + border - 1, std::min(fx, tx) - ShortRouteMargin);
    const int32_t right = std::min(bounds.right - border + 1, std::max(fx, tx) + ShortRouteMargin);
    const int32_t top = std::max(bounds.top + border - 1, std::min(fy, ty) - ShortRouteMargin);
    const int32_t bottom = std::min(bounds.bottom - border + 1, std::max(fy, ty) + ShortRouteMargin);
    uint16_t* scratch = CellLayers().routeScratch;
    // Without a border the edge ring can fall outside the bounds, for example on column -1. The
    // loops are clipped so that such cells are never indexed.
    for (int32_t y = std::max(top, bounds.top); y <= std::min(bottom, bounds.bottom - 1); ++y)
    {
        for (int32_t x = std::max(left, bounds.left); x <= std::min(right, bounds.right - 1); ++x)
        {
            const bool edge = x == left || x == right || y == top || y == bottom;
            scratch[CellIndex(x, y)] = edge ? ScratchEdge : ScratchOpen;
        }
    }
    // The kept path is replaced only once this search has succeeded.
    if (FindPath(fx, fy, tx, ty, fl, terrain, occupancy, owner) == 0)
        return 0;
    path.clear();
    path.emplace_back(from);
    uint64_t word = 0;
    int32_t steps = 0;
    int32_t x = fx;
    int32_t y = fy;
    while (steps < MaxRouteSteps)
    {
        const int32_t d = DownhillStep(x, y, fl);
        if (d < 0)
            break;
        x += StepX[d];
        y += StepY[d];
        word = WithRouteStep(word, steps++, d);
        CPathRegion* region = RegionAt(x, y, fl, 0);
        // Only a change of region adds an entry, so the path lists the regions in the order the
        // walk enters them.
        if (region != nullptr && region != path.back().Get())
            path.emplace_back(region);
        // The cost 0 marks the goal of the field, and only this ending sets the goal bit.
        if (scratch[CellIndex(x, y)] == 0)
        {
            word |= RouteGoal;
            break;
        }
        if (x == tx && y == ty)
            break;
    }
    route = WithRouteCount(word, steps);
    return 1;
}

uint64_t FindRoute(int32_t fx, int32_t fy, int32_t fl, int32_t tx, int32_t ty, int32_t tl, int32_t movementClass,
                   const uint16_t* terrain, const uint16_t* occupancy, uint16_t owner, CRegionPath& path)
{
    // Clamped before anything else, since the cells index the layers and regions below.
    fx = ClampCell(fx);
    fy = ClampCell(fy);
    tx = ClampCell(tx);
    ty = ClampCell(ty);
    fl = ClampLevel(fl);
    tl = ClampLevel(tl);
    if (fx == tx && fy == ty && fl == tl)
    {
        path.clear();
        return 0;
    }
    // Classes 0 and 2 give slice 0, class 1 gives slice 1.
    const int32_t slice = movementClass & 1;
    CPathRegion* from = RegionAt(fx, fy, fl, slice);
    if (from == nullptr)
        return 0;
    if (g_bRPGGame.load() != 0)
    {
        // The block limits the timer to the short attempt; the region route below is not counted.
        CTimerScope timer(GetWorldTimers().shortRoute);
        uint64_t route = 0;
        if (FindShortRoute(fx, fy, fl, tx, ty, tl, movementClass, terrain, occupancy, owner, path, route) != 0)
            return route;
    }
    // Drops the regions the unit has left behind: A, B, C, D becomes C, D once it stands in C. A
    // unit that strayed off the path empties it and so causes a rebuild. The kept path is not
    // compared with the target here.
    while (!path.empty() && path.front().Get() != from)
        path.erase(path.begin());
    int32_t w = 0;
    int32_t gx = tx;
    int32_t gy = ty;
    bool passage = false;
    if (path.empty())
    {
        CPathRegion* to = RegionAt(tx, ty, tl, slice);
        uint32_t bits = 0;
        if (to == from)
            path.emplace_back(from);
        else
        {
            CPathRegion* reached = to;
            if (SearchRegionGraph(from, to) == 0)
            {
                // When the target's region cannot be reached, the route leads as near as possible:
                // first to the cheapest reached region around the target cell, then to the nearest
                // one on the way back to the start.
                reached = CheapestStampedAround(tx, ty, tl, slice);
                if (reached == nullptr)
                    reached = FindNearestReachedRegion(from->m_x, from->m_y, tx, ty, fl);
                if (reached == nullptr)
                    return 0;
            }
            BuildRegionPath(from, reached, path, bits);
        }
        // Only the first two links matter, as the goal lies at most two regions ahead. Bits 01 and
        // 11 give w = 0, bits 10 give w = 1, and a passage further on waits for a later query.
        if ((bits & 3) != 0)
        {
            w = (bits & 1) != 0 ? 0 : 1;
            passage = true;
        }
    }
    else
    {
        const auto count = static_cast<int32_t>(path.size());
        // A kept path has no link bits, so its first two links are looked up again. w = count
        // stands for no passage found; the test against count is needed for a path of one region,
        // where w = 1 is already below 2.
        w = count;
        if (count >= 2 && IsPassageLink(path[0].Get(), path[1].Get()))
            w = 0;
        else if (w > 2 && IsPassageLink(path[1].Get(), path[2].Get()))
            w = 1;
        passage = w < 2 && w < count;
    }
    if (passage)
    {
        // A passage link whose object no longer leads on gives no goal: the path goes, the next query rebuilds it.
        if (FindPassageCell(gx, gy, path[static_cast<size_t>(w)].Get(), path[static_cast<size_t>(w) + 1].Get()) == 0)
        {
            path.clear();
            return 0;
        }
        // The unit stands on the entrance, so no cell search is needed and the caller is told to
        // use the passage.
        if (gx == fx && gy == fy)
            return UsePassageNow;
    }
    else if (!ChooseGoal(path, fx, fy, tx, ty, tl, slice, w, gx, gy))
    {
        path.clear();
        return 0;
    }
    // The window takes in only the regions up to index w, which holds the goal cell.
    const uint32_t key = PrepareSearchWindow(path[0].Get(), w >= 1 ? path[1].Get() : nullptr,
                                             w >= 2 ? path[2].Get() : nullptr);
    if (FindPath(fx, fy, gx, gy, fl, terrain, occupancy, owner) == 0)
        return 0;
    // Reads the cost field FindPath has just left, so no other search may run in between.
    return WalkRoute(fx, fy, fl, movementClass, key, path);
}

int32_t TraceRoute(int32_t fx, int32_t fy, int32_t fl, int32_t tx, int32_t ty, int32_t tl, int32_t movementClass,
                   const uint16_t* terrain, const uint16_t* occupancy, CRegionPath& path, CShort3Array& cells)
{
    constexpr int32_t MaxQueries = 50;
    path.clear();
    cells.SetSize(0);
    int32_t x = fx;
    int32_t y = fy;
    int32_t level = fl;
    for (int32_t query = 0; query < MaxQueries; ++query)
    {
        if (x == tx && y == ty)
            return 1;
        const uint64_t route = FindRoute(x, y, level, tx, ty, tl, movementClass, terrain, occupancy, 0, path);
        // A failure after some progress also answers 0; the cells collected until then stay in the
        // array.
        if (route == 0)
            return 0;
        // Emptying the path makes the next query search the regions afresh from the current cell.
        if ((route & RoutePathChanged) != 0)
            path.clear();
        for (int32_t k = 0; k < RouteStepCount(route); ++k)
        {
            const int32_t d = RouteStep(route, k);
            x += StepX[d];
            y += StepY[d];
            cells.Add(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level)));
        }
        // Compares the whole word: steps that merely end on the entrance do not match, and the
        // following query from that cell then answers UsePassageNow.
        if (route == UsePassageNow && (x != tx || y != ty))
        {
            CMapObject* passage = GetPassageObjectInCell(x, y, level);
            CMapObject* linked = passage != nullptr ? passage->GetLinkedObject() : nullptr;
            if (linked == nullptr)
                return 1;
            CShort3 exit;
            CByte3 direction;
            linked->GetExitPoint(exit, direction);
            x = exit.GetCellX();
            y = exit.GetCellY();
            level = ClampLevel(exit.GetLevel());
            // The old path starts before the passage. The exit cell itself is not added to cells,
            // so the list jumps from the entrance to the first step after the exit.
            path.clear();
        }
    }
    // Out of queries: 50 of them with 19 steps each give at most 950 cells.
    return 1;
}

} // namespace route
