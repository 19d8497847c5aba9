// Which way a walking unit goes next: it follows its short route of cell directions, asks the world's route search
// for a new one when the route runs out, the destination moved or the regions changed (rationed across all units),
// reserves the cell ahead, and decides what to do when that cell is taken: queue behind its own group, follow a
// guiding gate or building, ask the unit in the way to make way, wait, search again or stop.
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "objects/units/RouteRations.h"
#include "objects/units/UnitCells.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteFinder.h"

#include <algorithm>

using namespace unitwalk;
using unitcells::MarkAt;
using unitcells::SequenceAt;

namespace
{

// Extra route cost by cell type, as the search has always been given it: a table of 16 bytes. The search reads the
// same 16 bytes as 8 little-endian 16-bit costs by occupancy mark: free 0, reserved 0x40, standing 0x100, busy
// 0x1000, blocked (4 to 6) never, and 0 for mark 7.
constexpr uint8_t RouteByteTable[16] = {0, 0, 0x40, 0, 0, 0x01, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
// The terrain class of each cell type for the cost table (-1: no class, cost 0).
constexpr int32_t RouteCostTypes = 16;
// A unit asks itself again once after it began to follow a guide; a deeper chain is a wait.
constexpr int32_t MaxGuideRecursion = 1;
// Destination flags: the counter of calls before the destination is taken from the route again.
constexpr uint32_t DestCounterShift = 20;
// Four bits, 20 to 23, hold a count of 0 to 15. Subtracting 1 << 20 lowers it without touching the
// other flags, provided the count is not 0 beforehand.
constexpr uint32_t DestCounterMask = 0xFu << DestCounterShift;
constexpr uint32_t PassageClassId = 0x1040211;
// The kind nibble (bits 8 to 11 of the type bits) of passages that stop units on their own level.
constexpr int32_t PassageKindStops = 0x800;
constexpr int32_t CommandEnter = 14;
constexpr int32_t MaxPatienceCells = 4;
constexpr int32_t GroupPatience = 7;
constexpr int32_t PatiencePerCell = 4;
constexpr int32_t MaxGroupFails = 2;
constexpr int32_t DiagonalRefused = 6;

// Shared by all units and raised only around the nested call in FollowBlockedRouteEnd, so it is
// back at 0 once the outermost call has returned.
int32_t s_guideRecursion = 0;

int32_t LevelOfDest(uint32_t flags, uint32_t bit)
{
    return (flags & bit) != 0 ? 1 : 0;
}

// Keeps only the flags named in keep and puts the direction in the lowest three bits; the
// directions queued behind the old head are dropped.
uint64_t SingleDirection(uint64_t route, int32_t direction, uint64_t keep)
{
    return (route & keep) | (static_cast<uint64_t>(direction) & 7);
}

// The unit in the cell beside, when it crosses the diagonal on its way: its cell ahead reserved and its route head
// the crossing direction.
bool CrossesDiagonal(const CMoveable* unit, int32_t crossing)
{
    constexpr uint32_t onWayReserved = CMoveable::MoveOnWay | CMoveable::MoveAheadReserved;
    return unit != nullptr && (unit->m_dwMoveFlags & onWayReserved) == onWayReserved &&
           unitroute::Head(unit->m_route) == crossing;
}

} // namespace

void CMoveable::BuildRouteCosts(uint16_t terrain[16], uint16_t occupancy[8])
{
    for (int32_t type = 0; type < RouteCostTypes; ++type)
    {
        const int32_t terrainClass = TerrainClassOf(type);
        const int32_t factor = terrainClass >= 0 && m_pTypeRecord != nullptr
                                   ? m_pTypeRecord->GetIntOr(FieldTerrainFactors + terrainClass, 0)
                                   : 0;
        // Clamping comes before the narrowing to 16 bits: a factor of 70000 would otherwise wrap
        // to 4464 and look cheap, while here it becomes 65535.
        terrain[type] = static_cast<uint16_t>(std::clamp(factor, 0, 0xFFFF));
    }
    // Cell type 4 takes the cost of type 0, whatever its own terrain class gave in the loop.
    terrain[4] = terrain[0];
    for (int32_t mark = 0; mark < 8; ++mark)
        occupancy[mark] =
            static_cast<uint16_t>(RouteByteTable[2 * mark] | static_cast<uint16_t>(RouteByteTable[2 * mark + 1]) << 8);
}

// Answers a direction once the step ahead is reserved, or a code for waiting, stopping or having
// arrived. The stages run in a fixed order: an existing reservation, making way, a guide, and only
// then the unit's own route. A nonzero advance means the head of the route has been walked and is
// to be used up; minTicks stays -1 unless a unit further ahead gives an estimate.
int32_t CMoveable::NextRouteDirection(int32_t x, int32_t y, int32_t level, int32_t advance, int32_t& minTicks)
{
    minTicks = -1;
    // A step already reserved is answered again unchanged, so asking twice never reserves two
    // cells. While the flag is set the route head must keep pointing at the reserved cell, because
    // LeaveGrid finds the cell to free from it.
    if ((m_dwMoveFlags & MoveAheadReserved) != 0)
        return unitroute::Head(m_route);

    // Making way: hand the old cell over to the unit that waits for it.
    if ((m_dwMoveFlags & MoveMakingWay) != 0)
    {
        // The high part of m_stepCode is the direction in which the waiting unit will step into
        // the old cell, so that unit stands on the opposite side of it. A step code of 0x30 gives
        // direction 3.
        const int32_t n = m_stepCode >> 4;
        if (n < Directions)
        {
            // The old cell lies one step against the route head, so it has to be worked out before
            // Consume below moves the route on to its next direction.
            const int32_t back = Opposite[unitroute::Head(m_route)];
            const int32_t oldX = x + DirectionDx[back];
            const int32_t oldY = y + DirectionDy[back];
            // The old cell as it was, put back when nobody takes it over: a reservation for no unit would outlive
            // every unit (a saved game, which rebuilds the marks from the units, would not have it).
            const bool inside = IsCellInside(oldX, oldY) && level >= 0 && level < CCellLayers::Levels;
            const uint32_t oldWord = inside ? CellLayers().cellWord[CellIndex(oldX, oldY)] : 0;
            const uint16_t oldTag = inside ? CellLayers().levelTag[level][CellIndex(oldX, oldY)] : 0;
            if (MarkAt(oldX, oldY, level) != MarkBlocked)
                SetCellMark(MarkReserved, oldX, oldY, level, 0, 1);
            CRefPtr<CMapObject> holder;
            CMoveable* waiting = unitcells::MovingUnitAt(oldX + DirectionDx[Opposite[n]],
                                                         oldY + DirectionDy[Opposite[n]], level, holder);
            if (waiting == nullptr || !unitcells::IsAtRest(*waiting))
            {
                if (inside)
                {
                    CellLayers().cellWord[CellIndex(oldX, oldY)] = oldWord;
                    CellLayers().levelTag[level][CellIndex(oldX, oldY)] = oldTag;
                }
                m_dwMoveFlags &= ~MoveMakingWay;
                return RouteWaitShort;
            }
            waiting->m_wStepLeft = 1;
            // With its cell ahead reserved, the waiting unit gets its direction at its next call.
            // MoveWaitingAhead must go, or it would answer RouteWaitForMakingWay again once the
            // reservation is used. MoveMakingWay makes it look in turn for a unit waiting for the
            // cell it leaves.
            waiting->m_dwMoveFlags = (waiting->m_dwMoveFlags | MoveAheadReserved | MoveMakingWay) & ~MoveWaitingAhead;
            if ((waiting->m_dwMoveFlags & MoveGuided) != 0)
                waiting->m_route = unitroute::WithHead(waiting->m_route, n);
            if (advance != 0 && unitroute::Count(m_route) > 0)
                m_route = unitroute::Consume(m_route);
            m_dwMoveFlags = (m_dwMoveFlags | MoveHandedOver) & ~MoveMakingWay;
        }
        else if (n == Directions)
        {
            // A flyer waiting above the old cell: flyers do not ask walkers to make way yet.
            m_dwMoveFlags &= ~MoveMakingWay;
            return RouteWaitShort;
        }
        else
            m_dwMoveFlags &= ~MoveMakingWay;
    }

    // After a handover the first call with advance stops the unit and leaves the flag set. A later
    // call without advance clears it, shortens the remaining route to its next step, makes that
    // cell the destination and answers m_wStepAux negated.
    if ((m_dwMoveFlags & MoveHandedOver) != 0)
    {
        if (advance != 0)
            return RouteStop;
        m_dwMoveFlags &= ~MoveHandedOver;
        if (unitroute::Count(m_route) > 0)
        {
            const int32_t head = unitroute::Head(m_route);
            m_destX = static_cast<uint8_t>(x + DirectionDx[head]);
            m_destY = static_cast<uint8_t>(y + DirectionDy[head]);
            m_dwDestFlags = (m_dwDestFlags & ~DestLevel) | (level != 0 ? DestLevel : 0);
            m_route = SingleDirection(m_route, head, unitroute::FlagB);
        }
        return -static_cast<int32_t>(m_wStepAux);
    }

    // This wait ends when the unit asked to make way hands over its cell and clears the flag from
    // its side.
    if ((m_dwMoveFlags & MoveWaitingAhead) != 0)
        return RouteWaitForMakingWay;

    if ((m_dwMoveFlags & MoveGuided) != 0)
    {
        const int32_t ownMark = static_cast<int32_t>(MarkAt(x, y, level));
        int32_t lookX = x;
        int32_t lookY = y;
        // On a blocked cell the guide is looked for on the unit's own cell. Elsewhere it is one
        // step along the route head when FlagA is set, and one step behind otherwise.
        if (ownMark != MarkBlocked)
        {
            const int32_t head = unitroute::Head(m_route);
            const int32_t look = (m_route & unitroute::FlagA) != 0 ? head : Opposite[head];
            lookX += DirectionDx[look];
            lookY += DirectionDy[look];
        }
        CRefPtr<CMapObject> guideHolder;
        CMapObject* guide = unitcells::ObjectAt(lookX, lookY, level, guideHolder, this);
        // With no guide found the unit drops its guided state and goes on below with its own route
        // in the same call.
        if (guide == nullptr)
            m_dwMoveFlags &= ~(MoveGuided | MoveGuidedFromBlocked);
        else
        {
            const int32_t g = guide->GetGuideDirection(this);
            if (g >= 0 && g < Directions)
            {
                const int32_t tx = x + DirectionDx[g];
                const int32_t ty = y + DirectionDy[g];
                const int32_t terrainClass = unitcells::TerrainClassAt(tx, ty, level);
                if (terrainClass < 0 || m_pTypeRecord == nullptr ||
                    m_pTypeRecord->GetIntOr(FieldTerrainFactors + terrainClass, 0) == 0)
                    return RouteWaitGuideTarget;
                const int32_t targetMark = static_cast<int32_t>(MarkAt(tx, ty, level));
                if (targetMark == MarkBlocked)
                {
                    CRefPtr<CMapObject> holder;
                    // A blocked target cell is entered only when it belongs to the same guide; a
                    // cell blocked by another object makes the unit wait.
                    if (unitcells::ObjectAt(tx, ty, level, holder, this) != guide)
                        return RouteWaitBlocked;
                }
                if (ownMark == MarkBlocked && targetMark >= MarkReserved && targetMark <= MarkBusy)
                {
                    m_route = unitroute::Emptied(m_route);
                    // The unit in the way is dealt with only when no step is being used up and
                    // this unit already faces its route head; otherwise it waits briefly and asks
                    // again.
                    if (advance == 0 && DirectionOfFacing(m_dir.x) == unitroute::Head(m_route))
                        return ResolveUnitAhead(tx, ty, level, g, 1, unitroute::Make({g}));
                    return RouteWaitShort;
                }
                // Only a free cell receives a reservation mark. A blocked cell of the guide keeps
                // its own mark, and LeaveGrid leaves it alone for the same reason.
                if (targetMark == MarkFree)
                    SetCellMark(MarkReserved, tx, ty, level, 0, 1);
                m_route = SingleDirection(m_route, g, unitroute::FlagA | unitroute::FlagB);
                m_dwMoveFlags |= MoveAheadReserved;
                return g;
            }
            if (g == CMapObject::GuideWaitTick)
                return -1;
            // Other guide codes go to the caller as they are. GuideNone alone ends the guidance
            // and lets the unit fall through to its own route.
            if (g != CMapObject::GuideNone)
                return g;
            m_dwMoveFlags &= ~(MoveGuided | MoveGuidedFromBlocked);
        }
    }

    // The region path: a replan when it is empty or a region of it is gone.
    const int32_t movementClass = GetWalkMovementKind();
    // Only the low bit of the movement kind picks the region slice: kind 1 uses slice 1, kind 2
    // uses slice 0.
    const int32_t slice = movementClass & 1;
    RestoreRegionPath();
    bool replan = m_regionPath.empty();
    for (const CRefCountedPtr<CPathRegion>& region : m_regionPath)
    {
        if (region.Get() == nullptr || !region->IsLive())
            replan = true;
    }
    if (advance != 0 && unitroute::Count(m_route) > 0)
        m_route = unitroute::Consume(m_route);

    // A destination that moved away from the one planned for.
    const int32_t planLevel = LevelOfDest(m_dwDestFlags, DestPlanLevel);
    const int32_t destLevel = LevelOfDest(m_dwDestFlags, DestLevel);
    // A route with FlagB has no region path to check, so a moved destination always means a
    // replan. Otherwise RegionPathMissesDestination decides; it may shorten the region path, so it
    // is called only while no replan is due already.
    if (!replan && (m_planDestX != m_destX || m_planDestY != m_destY || planLevel != destLevel))
        replan = (m_route & unitroute::FlagB) != 0 || RegionPathMissesDestination(planLevel, destLevel, slice);

    // Destination upkeep.
    if ((m_dwDestFlags & DestFixed) == 0)
    {
        // Until the destination is fixed, each call that gets this far lowers the counter. With a
        // count of 3, three calls lower it and the fourth takes the destination from the cell the
        // unit is on or stepping to, then sets DestFixed.
        if ((m_dwDestFlags & DestCounterMask) != 0)
            m_dwDestFlags -= 1u << DestCounterShift;
        else
        {
            int32_t dx = x;
            int32_t dy = y;
            const bool turned =
                m_stepDFacing != 0 && m_curveCode == 255 && (m_dwMoveFlags & (MoveWaitingAhead | MoveMakingWay)) == 0;
            if (((m_dwMoveFlags & MoveAheadReserved) != 0 || advance != 0) && !turned)
            {
                const int32_t head = unitroute::Head(m_route);
                dx += DirectionDx[head];
                dy += DirectionDy[head];
            }
            m_destX = static_cast<uint8_t>(dx);
            m_destY = static_cast<uint8_t>(dy);
            m_dwDestFlags = (m_dwDestFlags & ~DestLevel) | (level != 0 ? DestLevel : 0) | DestFixed;
        }
    }
    if (x == m_destX && y == m_destY && level == LevelOfDest(m_dwDestFlags, DestLevel) &&
        unitroute::Count(m_route) == 0)
        return RouteArrived;

    // Following, in passes: each pass after the first follows a search.
    bool refusedDiagonal = false;
    // The region and its closed link are carried over to one following search only, which opens
    // the link again.
    CPathRegion* blockedFrom = nullptr;
    int32_t blockedLink = 0;
    for (int32_t pass = 0;; ++pass)
    {
        // The group is read anew in each pass. Setting g to 0 further down therefore affects only
        // the search of the same pass, unless m_wRouteGroup is cleared too.
        uint16_t g = m_wRouteGroup;
        if (!replan && unitroute::Count(m_route) > 0)
        {
            const int32_t head = unitroute::Head(m_route);
            const int32_t ax = x + DirectionDx[head];
            const int32_t ay = y + DirectionDy[head];
            int32_t m = static_cast<int32_t>(MarkAt(ax, ay, level));
            CRefPtr<CMapObject> holder;
            // A diagonal between two units that cross it the other way.
            if (head >= 4 && m == MarkFree)
            {
                // A diagonal head lies between two straight directions: head 4 between 0 and 3. A
                // unit on the side of 3 would cross it with direction 5, and one on the side of 0
                // with direction 7, which are the two values tested below.
                const int32_t s1 = head & 3;
                const int32_t s2 = (head + 3) & 3;
                const int32_t x1 = x + DirectionDx[s1];
                const int32_t y1 = y + DirectionDy[s1];
                const int32_t x2 = x + DirectionDx[s2];
                const int32_t y2 = y + DirectionDy[s2];
                // Both side cells must be reserved, because a crossing unit on its way holds a
                // reservation on the cell it leaves as well as on the one it enters.
                if (MarkAt(x1, y1, level) == MarkReserved && MarkAt(x2, y2, level) == MarkReserved)
                {
                    const CMoveable* beside = unitcells::MovingUnitAt(x2, y2, level, holder);
                    const bool crosses =
                        beside != nullptr
                            ? CrossesDiagonal(beside, ((head + 1) & 3) + 4)
                            : CrossesDiagonal(unitcells::MovingUnitAt(x1, y1, level, holder), ((head - 1) & 3) + 4);
                    if (crosses)
                        m = DiagonalRefused;
                }
            }
            bool takenByGroup = false;
            // Queueing behind a unit of the own group order.
            if ((m == MarkReserved || m == MarkStanding) && g != 0 && SequenceAt(ax, ay, level) == g)
            {
                const CMoveable* ahead = unitcells::MovingUnitAt(ax, ay, level, holder);
                // A unit of the same group that faces this one head-on and has reserved nothing
                // would wait for it in turn, so queueing is skipped and a new route is searched.
                const bool facing = ahead != nullptr && m == MarkReserved &&
                                    (ahead->m_dwMoveFlags & MoveAheadReserved) == 0 &&
                                    ahead->m_dir.x == DirectionAngle[Opposite[head]];
                if (!facing)
                {
                    int32_t patience = GroupPatience;
                    // The longer patience is worked out only when the basic 7 waits are used up.
                    // Each further route cell held by the group adds 4, for up to four cells: two
                    // such cells give 15, and the limit is 23.
                    if (m_waitCount > 6)
                    {
                        int32_t cx = ax;
                        int32_t cy = ay;
                        const int32_t count = unitroute::Count(m_route);
                        for (int32_t k = 1; k <= MaxPatienceCells && k < count; ++k)
                        {
                            const int32_t d = static_cast<int32_t>((m_route >> (3 * k)) & 7);
                            cx += DirectionDx[d];
                            cy += DirectionDy[d];
                            if (SequenceAt(cx, cy, level) != g)
                                break;
                            patience += PatiencePerCell;
                        }
                    }
                    if (m_waitCount < patience)
                    {
                        ++m_waitCount;
                        // Emptying the route makes the next call search afresh, while m_waitCount
                        // carries over, so repeated waits still run out.
                        m_route = unitroute::Emptied(m_route);
                        return RouteWaitGroup;
                    }
                }
                // The coming search ignores the group. After the second such failure the unit
                // leaves its group order altogether, so it no longer queues behind the others.
                g = 0;
                if (++m_nRouteGroupFails >= MaxGroupFails)
                {
                    m_nRouteGroupFails = 0;
                    m_wRouteGroup = 0;
                }
                m_route = unitroute::Emptied(m_route);
                replan = true;
                takenByGroup = true;
            }
            m_waitCount = 0;
            if (m == MarkFree && !takenByGroup)
            {
                if (unitroute::Count(m_route) > 1 && g != 0)
                {
                    const int32_t next = static_cast<int32_t>((m_route >> 3) & 7);
                    const int32_t bx = ax + DirectionDx[next];
                    const int32_t by = ay + DirectionDy[next];
                    if (MarkAt(bx, by, level) == MarkReserved && SequenceAt(bx, by, level) == g)
                    {
                        CMoveable* beyond = unitcells::MovingUnitAt(bx, by, level, holder);
                        if (beyond != nullptr && (beyond->m_dwMoveFlags & MoveAheadReserved) != 0)
                            minTicks = beyond->EstimateRouteTicks(0, nullptr);
                    }
                }
                const bool isDestination =
                    ax == m_destX && ay == m_destY && level == LevelOfDest(m_dwDestFlags, DestLevel);
                SetCellMark(MarkReserved, ax, ay, level, 0, isDestination ? 0 : 1);
                // Mark and flag go together: the flag is what makes later calls repeat this head
                // and makes LeaveGrid free the reserved cell.
                m_dwMoveFlags |= MoveAheadReserved;
                return head;
            }
            if (pass >= 1)
            {
                CPathRegion* own = route::RegionAt(x, y, level, slice);
                CPathRegion* next = route::RegionAt(ax, ay, level, slice);
                // The freshly found route is blocked where it enters another region. That link is
                // closed for one more search, so the search has to look for a way through other
                // regions; this is tried in the second pass only.
                if (pass == 1 && own != nullptr && next != nullptr && own != next)
                {
                    m_route = unitroute::Emptied(m_route);
                    blockedFrom = own;
                    blockedLink = own->FindLink(next);
                }
                else
                {
                    // ResolveUnitAhead below is given the full route and its length, so both are
                    // kept before m_route is emptied.
                    const uint64_t before = m_route;
                    const int32_t count = unitroute::Count(m_route);
                    // With at most four steps left and every one of those cells held by a standing
                    // or busy unit, a unit allowed to stop short ends its way here instead of
                    // pushing into the crowd. One reserved or free cell among them is enough to go
                    // on trying.
                    if ((m == MarkStanding || m == MarkBusy) && (m_route & unitroute::FlagA) != 0 && count <= 4 &&
                        (m_dwDestFlags & DestStopShort) != 0)
                    {
                        bool allStanding = true;
                        int32_t cx = x;
                        int32_t cy = y;
                        for (int32_t k = 0; k < count && allStanding; ++k)
                        {
                            const int32_t d = static_cast<int32_t>((m_route >> (3 * k)) & 7);
                            cx += DirectionDx[d];
                            cy += DirectionDy[d];
                            const uint32_t mark = MarkAt(cx, cy, level);
                            allStanding = mark == MarkStanding || mark == MarkBusy;
                        }
                        if (allStanding)
                        {
                            m_route = unitroute::Emptied(m_route);
                            m_savedRoute = m_route;
                            return RouteStop;
                        }
                    }
                    if (m == MarkBlocked && count == 1)
                        return FollowBlockedRouteEnd(x, y, level, advance, ax, ay, minTicks);
                    m_route = unitroute::Emptied(m_route);
                    if (advance != 0)
                        return RouteWaitShort;
                    if (head == DirectionOfFacing(m_dir.x))
                        return ResolveUnitAhead(ax, ay, level, head, count, before);
                    return RouteWaitShort;
                }
            }
            else
            {
                m_route = unitroute::Emptied(m_route);
                CSearchRation& ration = GroundRouteRation();
                // A search caused by a taken cell draws on the ration shared between units. When
                // it is spent, the unit keeps its emptied route and asks again later.
                if (ration.IsSpent())
                {
                    ration.CountRefusal();
                    m_savedRoute = m_route;
                    return RouteWaitRation;
                }
                ration.Count();
                refusedDiagonal = m == DiagonalRefused;
            }
        }

        // The search.
        if (replan || m_regionPath.empty())
        {
            // A replan starts from nothing: the old region path and route flags go, and the
            // current destination becomes the planned one that later calls compare against.
            ForgetRegionPath();
            m_planDestX = m_destX;
            m_planDestY = m_destY;
            m_dwDestFlags = (m_dwDestFlags & ~DestPlanLevel) | ((m_dwDestFlags & DestLevel) != 0 ? DestPlanLevel : 0);
            m_route = 0;
        }
        if ((m_route & unitroute::FlagB) != 0)
            ForgetRegionPath();
        uint16_t terrain[16];
        uint16_t occupancy[8];
        BuildRouteCosts(terrain, occupancy);
        int32_t markedX = -1;
        int32_t markedY = -1;
        uint32_t markedWord = 0;
        if (refusedDiagonal)
        {
            const int32_t head = unitroute::Head(m_route);
            markedX = x + DirectionDx[head];
            markedY = y + DirectionDy[head];
            // The refused diagonal cell is free on the map, so the search could choose it again.
            // It is marked blocked for this one search and its whole word is written back right
            // after; outside the world markedX becomes -1, which skips the write-back.
            if (unitcells::IsInWorld(markedX, markedY) && unitcells::IsLevel(level))
            {
                uint32_t& word = CellLayers().cellWord[CellIndex(markedX, markedY)];
                markedWord = word;
                word = WithCellOccupancy(word, level, MarkBlocked);
            }
            else
                markedX = -1;
        }
        if (blockedFrom != nullptr)
            blockedFrom->SetLinkBlocked(blockedLink, 1);
        const uint64_t found =
            route::FindRoute(x, y, level, m_planDestX, m_planDestY, LevelOfDest(m_dwDestFlags, DestPlanLevel),
                             movementClass, terrain, occupancy, g, m_regionPath);
        if (blockedFrom != nullptr)
        {
            blockedFrom->SetLinkBlocked(blockedLink, 0);
            blockedFrom = nullptr;
        }
        if (markedX >= 0)
            CellLayers().cellWord[CellIndex(markedX, markedY)] = markedWord;
        refusedDiagonal = false;
        replan = false;
        // With no route found the unit keeps only its facing as route head and stops, so code that
        // reads the head later sees the way it faces.
        if (unitroute::Count(found) == 0)
        {
            m_route = static_cast<uint64_t>(DirectionOfFacing(m_dir.x));
            return RouteStop;
        }
        m_route = found;
        // Every pass either answers or searches once more for a reason that cannot come back a third time; the
        // bound only guards the loop.
        if (pass >= 3)
            return RouteWaitShort;
    }
}

// Answers whether a destination that moved needs a new region path, and cuts the present path to
// end at the new region when it lies on it. With six regions and a destination moved from the last
// to its linked fifth, the path is cut to five and kept; moved to the third, only three would
// remain, which asks for a replan.
bool CMoveable::RegionPathMissesDestination(int32_t planLevel, int32_t destLevel, int32_t slice)
{
    if (m_regionPath.size() < 4)
        return true;
    CPathRegion* planRegion = route::RegionAt(m_planDestX, m_planDestY, planLevel, slice);
    CPathRegion* destRegion = route::RegionAt(m_destX, m_destY, destLevel, slice);
    if (planRegion == destRegion)
        return false;
    size_t keep = 0;
    // The search runs from the end so that the last occurrence is kept. A region not on the path
    // leaves keep at 0, which empties the path and so forces a replan.
    for (size_t i = m_regionPath.size(); i > 0; --i)
    {
        if (m_regionPath[i - 1].Get() == destRegion)
        {
            keep = i;
            break;
        }
    }
    m_regionPath.resize(keep);
    bool replan = m_regionPath.size() < 4;
    if (planRegion != nullptr)
    {
        bool neighbour = false;
        for (int32_t i = 0; i < planRegion->GetLinkCount(); ++i)
            neighbour = neighbour || planRegion->GetLink(i) == destRegion;
        if (!neighbour)
            replan = true;
    }
    return replan;
}

// Handles a route whose last cell is blocked by an object: the object is asked for guidance, and
// the unit either stops, waits or becomes guided by it.
int32_t CMoveable::FollowBlockedRouteEnd(int32_t x, int32_t y, int32_t level, int32_t advance, int32_t ax, int32_t ay,
                                         int32_t& minTicks)
{
    CRefPtr<CMapObject> holder;
    CMapObject* object = unitcells::ObjectAt(ax, ay, level, holder, this);
    if (object == nullptr)
        return RouteWaitBlocked;
    const CCommand* command = GetScriptCommand();
    const bool entering = command != nullptr && command->m_nCom == CommandEnter && command->GetTarget() == object;
    // A unit under orders to enter this very object skips both stops, since for it the blocked
    // cell is the goal and not an obstacle.
    if (object->GetClassId() == PassageClassId && !entering)
    {
        const int32_t destLevel = LevelOfDest(m_dwDestFlags, DestLevel);
        if (object->OccupiesCell(m_destX, m_destY, destLevel))
            return RouteStop;
        // The size test comes first because the next region is read at index 1, which a path of
        // fewer than two regions does not have.
        if (object->GetTypeBits8to11() == PassageKindStops && destLevel == level &&
            (m_regionPath.size() < 2 || m_regionPath[1]->GetLevel() == level))
            return RouteStop;
    }
    const int32_t g = object->GetGuideDirection(this);
    if (!((g >= 0 && g < Directions) || g == CMapObject::GuideWaitTick))
        return g;
    m_dwMoveFlags |= MoveGuided | MoveGuidedFromBlocked;
    // Only a standing mark is turned into busy; a reservation or blocked mark on the unit's own
    // cell stays as it is.
    if (MarkAt(x, y, level) == MarkStanding)
        SetCellMark(MarkBusy, x, y, level, 0, 0);
    // The nested call finds MoveGuided set and takes the guide branch, so the unit can get its
    // first guided step in the same call. If that call ends up here again, it answers -1 and
    // leaves the next step to a later call.
    if (g == CMapObject::GuideWaitTick || s_guideRecursion >= MaxGuideRecursion)
        return -1;
    ++s_guideRecursion;
    const int32_t answer = NextRouteDirection(x, y, level, advance, minTicks);
    --s_guideRecursion;
    return answer;
}
