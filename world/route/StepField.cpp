/*
 * Builds route words over ground with step values, either along a straight line or through a cost
 * field spread from the target back to the unit. FindStepFieldPath must run right before
 * WalkStepFieldRoute: the walk reads the field from the shared scratch layer and recomputes each
 * step's cost to find its way, so both must use the same cost formula. The open list keeps its
 * memory between searches. A separate counter hands out the stamps that mark moving objects.
 */
#include "world/route/StepField.h"

#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/route/CellSearch.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteWord.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace route
{

namespace
{

// The same limit as ImpassableStep, seen on the unshifted value: 0xF000 >> 12 is 15.
constexpr uint16_t BlockedGround = 0xF000;
constexpr int32_t ImpassableStep = 15;
// A difference of 7 can still be stepped over in either direction, one of 8 cannot.
constexpr int32_t MaxStepDifference = 8;
constexpr uint32_t PresenceCost = 64;
// Costs stay below the window edge mark.
constexpr uint32_t MaxFieldCost = ScratchEdge - 1;
// Directions by the sign of the row (or column) change of a line step: decreasing, unchanged, increasing.
constexpr int32_t EastSteps[3] = {5, 1, 6};
constexpr int32_t WestSteps[3] = {4, 3, 7};
constexpr int32_t SouthSteps[3] = {7, 2, 6};
constexpr int32_t NorthSteps[3] = {4, 0, 5};

// A byte is enough for each coordinate, as the cell space has 16 chunks of 16 cells per side,
// columns and rows 0 to 255.
struct SFieldEntry
{
    uint8_t x;
    uint8_t y;
    uint16_t cost;
};

// Sorted by rising cost, so the front is the next cell to expand. It is reserved once at first
// use, and clearing it keeps the capacity.
std::vector<SFieldEntry>& OpenList()
{
    static std::vector<SFieldEntry> list = []
    {
        std::vector<SFieldEntry> entries;
        entries.reserve(CCellLayers::RouteOpenListSize);
        return entries;
    }();
    return list;
}

size_t s_highWater = 0;
uint16_t s_stamp = 0;

int32_t StepValue(int32_t x, int32_t y)
{
    // The step value is the top four bits, 0 to 15.
    return CellLayers().groundClass[CellIndex(x, y)] >> 12;
}

int32_t Sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

// The extra cost of a step between step values: from a cell of value o onto one of value m.
uint32_t StepPenalty(int32_t o, int32_t m)
{
    // A difference of one is free both ways. From 5 onto 2 the penalty is (5 - 2 - 1) * 5 * 4 =
    // 40.
    if (m < o - 1)
        return static_cast<uint32_t>((o - m - 1) * o * 4);
    // From 2 onto 5 the penalty is 2 * (5 - 2 + 1) = 8; from 0 it is nothing, whatever the height.
    if (m > o + 1)
        return static_cast<uint32_t>(o * (m - o + 1));
    return 0;
}

uint32_t PresencePenalty(int32_t x, int32_t y)
{
    return CellLayers().presenceMask[CellIndex(x, y)] != 0 ? PresenceCost : 0;
}

// Inserts a cell at the first position whose cost is not below its own; a cell already listed under its old cost
// moves there.
void InsertOpen(int32_t x, int32_t y, uint16_t cost, uint16_t oldCost)
{
    std::vector<SFieldEntry>& list = OpenList();
    const auto byCost = [](const SFieldEntry& e, uint16_t c) { return e.cost < c; };
    // An old cost of ScratchOpen means the cell was never listed, so there is nothing to remove.
    if (oldCost != ScratchOpen)
    {
        // Several cells can share the old cost, so the run of equal costs is searched for the
        // coordinates. A cell already taken off the list is simply not found.
        for (auto at = std::lower_bound(list.begin(), list.end(), oldCost, byCost);
             at != list.end() && at->cost == oldCost; ++at)
        {
            if (at->x == x && at->y == y)
            {
                list.erase(at);
                // The loop must end here, since erasing invalidates the iterator.
                break;
            }
        }
    }
    // A new cell goes in front of others of equal cost and is expanded before them: inserting 5
    // into 3, 5, 5 puts it second.
    list.insert(std::lower_bound(list.begin(), list.end(), cost, byCost),
                SFieldEntry{static_cast<uint8_t>(x), static_cast<uint8_t>(y), cost});
    s_highWater = std::max(s_highWater, list.size());
}

} // namespace

uint64_t FindLineRoute(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t)
{
    const int32_t dx = x1 - x0;
    const int32_t dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return RouteGoal;
    // An exact diagonal counts as row-major, where each step changes both coordinates by one.
    const bool xMajor = std::abs(dy) < std::abs(dx);
    const int32_t length = xMajor ? std::abs(dx) : std::abs(dy);
    uint64_t word = 0;
    int32_t steps = 0;
    int32_t px = x0;
    int32_t py = y0;
    for (int32_t k = 1;; ++k)
    {
        // Tested before the length, so a line of exactly 19 steps comes back without the goal bit.
        // Asking again from its last cell gives the goal bit alone.
        if (steps == MaxRouteSteps)
            return WithRouteCount(word, steps);
        // The goal bit tells that the line has ended, either on the target here or in front of a
        // blocked cell below.
        if (k > length)
            return WithRouteCount(word | RouteGoal, steps);
        int32_t nx = 0;
        int32_t ny = 0;
        int32_t d = 0;
        if (xMajor)
        {
            nx = dx > 0 ? x0 + k : x0 - k;
            // Each row is computed from the start, so rounding does not add up. With dx = 5 and dy
            // = 2 the row offsets are 0, 0, 1, 1, 2. For a negative dx both signs are turned,
            // which keeps the row moving the way of dy.
            ny = dx > 0 ? y0 + dy * k / dx : y0 + -dy * k / dx;
            // The sign -1, 0 or 1 becomes index 0, 1 or 2: going east with the row decreasing
            // picks direction 5, NE.
            d = (dx > 0 ? EastSteps : WestSteps)[Sign(ny - py) + 1];
        }
        else
        {
            ny = dy > 0 ? y0 + k : y0 - k;
            nx = dy > 0 ? x0 + dx * k / dy : x0 + -dx * k / dy;
            d = (dy > 0 ? SouthSteps : NorthSteps)[Sign(nx - px) + 1];
        }
        // A cell off the cell space blocks like a cliff.
        if (!IsCellInside(nx, ny) || CellLayers().groundClass[CellIndex(nx, ny)] >= BlockedGround)
            return WithRouteCount(word | RouteGoal, steps);
        word = WithRouteStep(word, steps++, d);
        px = nx;
        py = ny;
    }
}

uint64_t AppendRoute(uint64_t a, uint64_t b)
{
    const int32_t n = RouteStepCount(a);
    // An empty first route is replaced by the second with its flags. Otherwise the flags of a are
    // kept and those of b are dropped.
    if (n == 0)
        return b != 0 ? b : a;
    // At most 19 steps: the rest of b is cut rather than spilling into the flag bits.
    const int32_t m = std::min(RouteStepCount(b), MaxRouteSteps - n);
    // With 15 steps in a and 8 in b, four are taken over, which makes 19.
    for (int32_t k = 0; k < m; ++k)
        a = WithRouteStep(a, n + k, RouteStep(b, k));
    return WithRouteCount(a, n + m);
}

uint32_t FindStepFieldPath(int32_t ux, int32_t uy, int32_t tx, int32_t ty)
{
    CCellLayers& layers = CellLayers();
    uint16_t* scratch = layers.routeScratch;
    // The whole layer is reset before the cells are checked, so after an early return of 0 the
    // walk finds only open marks and makes no step.
    std::fill(scratch, scratch + CCellLayers::Cells, ScratchOpen);
    const SSearchBounds bounds = SearchBounds();
    std::vector<SFieldEntry>& list = OpenList();
    list.clear();
    if (!IsCellInside(tx, ty) || !IsCellInside(ux, uy))
        return 0;
    list.push_back(SFieldEntry{static_cast<uint8_t>(tx), static_cast<uint8_t>(ty), 0});
    s_highWater = std::max<size_t>(s_highWater, 1);
    // The target's own word holds its cost, so that the walk ends on it.
    scratch[CellIndex(tx, ty)] = 0;
    // Stays at ScratchOpen until the unit's cell gets a cost.
    uint32_t best = ScratchOpen;
    uint32_t last = static_cast<uint32_t>(tx);
    while (!list.empty())
    {
        const SFieldEntry entry = list.front();
        list.erase(list.begin());
        // Stops once the cost weighed last, accepted or not, exceeds the unit's.
        if (last > best)
            break;
        const int32_t o = StepValue(entry.x, entry.y);
        for (int32_t d = 0; d < 8; ++d)
        {
            const int32_t nx = entry.x + StepX[d];
            const int32_t ny = entry.y + StepY[d];
            if (!IsCellInside(nx, ny))
                continue;
            const int32_t n = CellIndex(nx, ny);
            // Cells just outside the window are marked as edge, which is above every field cost,
            // so the walk cannot step onto them.
            if (nx < bounds.left || nx >= bounds.right || ny < bounds.top || ny >= bounds.bottom)
            {
                scratch[n] = ScratchEdge;
                continue;
            }
            if (scratch[n] == ScratchEdge)
                continue;
            const int32_t m = StepValue(nx, ny);
            if (m == ImpassableStep || std::abs(m - o) >= MaxStepDifference)
                continue;
            // The search runs against the direction of travel, so o is the cell nearer the target.
            // Level ground of value 3 with a presence, next to a cell of cost 10, costs 3 + 0 + 10
            // + 64 = 77.
            const uint32_t cost = static_cast<uint32_t>(m) + StepPenalty(o, m) + entry.cost + PresencePenalty(nx, ny);
            last = cost;
            // The upper limit keeps costs apart from the edge mark and lets them fit the 16-bit
            // scratch word.
            if (cost >= scratch[n] || cost > MaxFieldCost)
                continue;
            // Must come before the scratch word is overwritten, because the old cost is needed to
            // find the listed entry.
            InsertOpen(nx, ny, static_cast<uint16_t>(cost), scratch[n]);
            scratch[n] = static_cast<uint16_t>(cost);
            if (nx == ux && ny == uy)
                best = cost;
        }
    }
    return best != ScratchOpen ? best : 0;
}

uint64_t WalkStepFieldRoute(int32_t x, int32_t y)
{
    const uint16_t* scratch = CellLayers().routeScratch;
    uint64_t word = 0;
    int32_t steps = 0;
    if (!IsCellInside(x, y))
        return 0;
    uint32_t c = scratch[CellIndex(x, y)];
    // Starting on the target, where the cost is 0, gives the word 0 without the goal bit.
    while (steps < MaxRouteSteps && c != 0)
    {
        const int32_t a = StepValue(x, y);
        if (a == ImpassableStep)
            break;
        const uint32_t presence = PresencePenalty(x, y);
        // A neighbour must cost less than the current cell, so the cost falls with each step and
        // the walk cannot circle.
        uint32_t best = c;
        int32_t chosen = -1;
        for (int32_t d = 0; d < 8; ++d)
        {
            const int32_t nx = x + StepX[d];
            const int32_t ny = y + StepY[d];
            if (!IsCellInside(nx, ny))
                continue;
            // A neighbour counts only if its cost plus the search's charge for the current cell
            // gives exactly the current cost: with both values 3 and no presence, 13 is reached
            // from 10. The arguments (b, a) match the search's (o, m).
            const int32_t b = StepValue(nx, ny);
            const uint32_t cn = scratch[CellIndex(nx, ny)];
            if (std::abs(a - b) >= MaxStepDifference || cn >= best ||
                c != cn + StepPenalty(b, a) + presence + static_cast<uint32_t>(a))
                continue;
            best = cn;
            chosen = d;
        }
        // No neighbour accounts for the cost; the steps found so far are answered without the goal
        // bit.
        if (chosen < 0)
            break;
        x += StepX[chosen];
        y += StepY[chosen];
        c = best;
        word = WithRouteStep(word, steps++, chosen);
        if (c == 0)
            word |= RouteGoal;
    }
    return WithRouteCount(word, steps);
}

uint16_t NextRouteStamp()
{
    // Stamps run 2, 4 up to 0xFFFE, then 1, 3 up to 0xFFFF, then from 1 again. Before each restart
    // the stamps of the moving objects in the grid are set to 0, so that an old mark cannot equal
    // a new one.
    if (s_stamp >= 0xFFFE)
    {
        // Map objects answer themselves as their main object; what belongs to another object (a grid proxy) is
        // passed over.
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false,
                         [](CGeneric* object)
                         {
                             const CGeneric* main = object->GetMainObject();
                             if ((main == nullptr || main == object) && IsA(object->GetClassId(), ClassIds::Moveable))
                                 static_cast<CMoveable*>(object)->m_wRouteStamp = 0;
                         });
        s_stamp = 1;
    }
    else
    {
        // Below the limit the sum is at most 0xFFFF, so it does not overflow and 0 is not handed
        // out.
        s_stamp = static_cast<uint16_t>(s_stamp + 2);
    }
    return s_stamp;
}

void SetRouteStampCounter(uint16_t value)
{
    // The next call continues from this value; 0xFFFE or more makes it start over at 1.
    s_stamp = value;
}

size_t GetStepFieldHighWater()
{
    // The longest the open list has been since start-up; searches raise it and do not reset it.
    return s_highWater;
}

} // namespace route
