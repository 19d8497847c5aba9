// Making way: a moving unit whose next cell is held by a standing unit asks it to step aside. The cost of stepping
// aside is searched through chains of standing units (each unit evaluated once per request, which also ends
// cycles); the chosen units step aside, the last of the chain first, while the asker waits. Units busy with an
// action hold their cells.
#include "app/state/CGame.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/AirBands.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCells.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"
#include "world/route/StepField.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

using namespace unitwalk;
using unitcells::MarkAt;

namespace
{

// The generation of the make-way request under way; a unit's cached cost counts while its stamp equals it.
uint16_t s_makeWayGeneration = 0;
// Waits handed over for a step aside: 0 or above 4095 wait 1 tick.
constexpr int32_t MaxMakeWayRest = 4095;
// Written to both step counters of a unit whose target cell or band is still held.
// NoticeWaitingUnitsOfLeaving ends the wait on the ground by putting 1 into m_wStepLeft.
constexpr uint16_t WaitUntilReleased = 0x7FFF;
constexpr uint16_t ChainRest = 20;
// One past the direction numbers 0 to 7. In MakeWayCost it stands for stepping on in the asker's
// own direction, tried after the eight others.
constexpr int32_t AskerDirectionCandidate = 8;
constexpr int32_t MeleeWeapon = 1;
constexpr int32_t CandidateCount = 9;
// Type flag (word 92) of units that lie down wherever they stand.
constexpr uint32_t TypeFlagLiesAnywhere = 0x20000;

bool IsFlyerInAir(const CMoveable& unit)
{
    return unit.GetMovementKindOfUnit() == CMoveable::MovementFlying &&
           (unit.m_dwMoveFlags & (CMoveable::MoveLandedA | CMoveable::MoveLandedB)) == 0;
}

// A flyer in the air for the making way it is asked for: its second mode off (a landed flyer lifts off).
bool AsksAsFlyer(const CMoveable& unit)
{
    return unit.GetMovementKindOfUnit() == CMoveable::MovementFlying &&
           (unit.m_dwMoveFlags & CMoveable::MoveFlightOff) == 0;
}

// Band-change codes of making way in the air: 9 + n rises n + 1 bands in the own cell.
constexpr int32_t FirstBandCode = 9;
constexpr int32_t LastBandCode = 11;
constexpr int32_t AirStepAsideTicks = 10;
// Recursion limit of FindAirSpot. Started at depth 1, it looks at seven cells at the most, at
// depths 1 down to -5.
constexpr int32_t FindAirSpotFloor = -5;

// The flyer holding the band of the cell, other than the unit itself.
CMoveable* FlyerInBand(int32_t x, int32_t y, int32_t band, const CMoveable* self, CRefPtr<CMapObject>& holder)
{
    if (band < 0 || band > airbands::TopBand)
        return nullptr;
    // The returned pointer is the one in holder, so the caller keeps holder in scope while it uses
    // the unit.
    GetFlyerInCell(x, y, band, holder);
    CMoveable* found = holder.Get() != nullptr ? holder.Get()->AsMoveable() : nullptr;
    return found != self ? found : nullptr;
}

// Flyers in the air, holding bands, at the very middle of the cell on level 0.
int32_t FlyersAtCellMiddle(int32_t x, int32_t y)
{
    int32_t count = 0;
    // Walks just the one grid block that contains the cell, so the lambda has to check the exact
    // position itself.
    objectgrid::Walk(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift, (x >> CCellLayers::BlockShift) + 1,
                     (y >> CCellLayers::BlockShift) + 1, false,
                     [&](CGeneric* object)
                     {
                         CMoveable* unit = object != nullptr ? object->AsMoveable() : nullptr;
                         if (unit == nullptr || unit->IsFlying() == 0 || unit->m_airRoute == 0)
                             return;
                         const CShort3& at = unit->GetPosition();
                         // Positions have 256 units per cell, so the middle of cell 10 is 10 * 256
                         // + 128 = 2688. A flyer one unit off the middle is not counted.
                         if (at.GetUX() == x * 256 + 128 && at.GetUY() == y * 256 + 128 && at.GetLevel() == 0)
                             ++count;
                     });
    return count;
}

int32_t DirectionOfStep(int32_t dx, int32_t dy)
{
    // Clamping turns a longer offset into its direction: (3, -2) is looked up as (1, -1). The
    // answer is -1 when no direction matches.
    dx = std::clamp(dx, -1, 1);
    dy = std::clamp(dy, -1, 1);
    for (int32_t d = 0; d < Directions; ++d)
    {
        if (DirectionDx[d] == dx && DirectionDy[d] == dy)
            return d;
    }
    return -1;
}

int32_t StepAsideRest(int32_t delay)
{
    return delay == 0 || delay > MaxMakeWayRest ? 1 : delay;
}

int32_t TicksOneStep(CMoveable& unit, int32_t direction)
{
    const uint8_t step = static_cast<uint8_t>(direction);
    return unit.EstimateRouteTicks(1, &step);
}

// A building of kind 3 or 4 that takes units in (a tower or manned gate) aimed at by a melee unit.
bool AimsAtShelter(CMoveable& unit)
{
    // dynamic_cast of a null pointer gives null, so a unit without an order target leaves here
    // too.
    auto* building = dynamic_cast<CBuilding*>(unit.m_pOrderTarget);
    if (building == nullptr || building->GetBuildingState() < 3 || building->GetBuildingState() > 4)
        return false;
    if (building->GetKind() != CBuilding::KindGate && building->GetKind() != CBuilding::KindBridgeGate)
        return false;
    auto* weapon = dynamic_cast<CWeapon*>(unit.weapon);
    return weapon != nullptr && weapon->GetFireMode() == MeleeWeapon && building->MayMount(&unit);
}

// Before a unit ahead is asked to make way: a walker still on its step is waited for (the negative ticks it has
// left, less one), and a flyer only once the asker is at rest. Answers that wait, or 0 after starting a new make-way
// generation that the asker's stamp joins and its cached cost is cleared.
int32_t WaitOrStartMakeWay(CMoveable& asker, CMoveable& blocker)
{
    if (blocker.GetMovementKindOfUnit() != CMoveable::MovementFlying)
    {
        // A walker between steps gives zero or less and is asked at once. One with 12 ticks left
        // makes the answer -13, so waits from here are -2 or lower and differ from the -1 that
        // MakeWayCost uses for no way out.
        const int32_t left = unitcells::HasStepUnderWay(blocker) ? blocker.EstimateRouteTicks(0, nullptr)
                                                                 : -static_cast<int32_t>(blocker.m_wStepLeft);
        if (left > 0)
            return -left - 1;
    }
    else if (!unitcells::IsAtRest(asker))
        return CMoveable::RouteWaitShort;
    s_makeWayGeneration = route::NextRouteStamp();
    // With the asker already stamped at cost -1, a chain that comes round to the asker's own cell
    // reads "no way" from the cache instead of asking it to step aside for itself.
    asker.m_wRouteStamp = s_makeWayGeneration;
    asker.makeWayCost = -1;
    return 0;
}

} // namespace

// The flag is changed in every case, but the cell mark only for a placed unit that is neither on
// its way nor a flyer in the air. Only the exact opposite mark is swapped, so free, reserved or
// blocked cells stay as they are.
void CMoveable::SetYielding(int32_t yielding)
{
    if (yielding != 0)
        m_dwMoveFlags &= ~MoveHoldsCell;
    else
        m_dwMoveFlags |= MoveHoldsCell;
    if (!IsPlaced() || (m_dwMoveFlags & MoveOnWay) != 0)
        return;
    if (m_wMovementKind == MovementFlying && (m_dwMoveFlags & (MoveFlyerOnGround | MoveLandedA | MoveLandedB)) == 0)
        return;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    const uint32_t mark = MarkAt(x, y, level);
    if (yielding != 0)
    {
        // A unit busy with an action keeps its busy mark even when it is told to yield.
        if (mark == MarkBusy && (m_dwMoveFlags & MoveBusy) == 0)
            SetCellMark(MarkStanding, x, y, level, 0, 0);
    }
    else if (mark == MarkStanding)
        SetCellMark(MarkBusy, x, y, level, 0, 0);
}

// Finds the unit in the way, has the chain costed, then sets it moving. The answer is a RouteStop
// or wait code, or negative ticks: the time left on a step, or the negated ticks of the step
// aside. ResolveUnitAhead2 returns that last value positive.
int32_t CMoveable::ResolveUnitAhead(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t depth,
                                    uint64_t route)
{
    const bool askerInAir = IsFlyerInAir(*this);
    CRefPtr<CMapObject> holder;
    CMoveable* blocker = nullptr;
    // Walkers are looked up on the ground, flyers in the air at the band (the level argument) of the cell.
    if ((direction < Directions && !askerInAir) || direction == AskerDirectionCandidate)
        blocker = unitcells::MovingUnitAt(x, y, level, holder);
    else
        blocker = FlyerInBand(x, y, level, this, holder);
    if (blocker == nullptr)
        return FindBuildingAheadDeep(0, 0) != nullptr ? RouteStop : RouteWaitShort;
    if (const int32_t wait = WaitOrStartMakeWay(*this, *blocker); wait != 0)
        return wait;
    // The last argument is how many bands beyond the first a flyer is asked to rise. A walker asks
    // for 2, so three bands at a cost of 30 ticks; walkers in the chain just pass it on.
    const int32_t cost = blocker->MakeWayCost(depth, route, askerInAir ? 0 : 2);
    if (cost < 0)
    {
        if ((blocker->m_dwMoveFlags & MoveBusy) != 0)
        {
            if (blocker->FindBuildingAheadDeep(0, 0) != nullptr || AimsAtShelter(*blocker))
                return RouteStop;
            const uint32_t hitTick = GetKeptTick();
            // The asker stops instead of waiting while its kept tick is younger than twice the
            // blocker's time. With a cost of -30 that means fewer than 60 ticks ago.
            if (hitTick != 0 && static_cast<int64_t>(CGame::GetGameTick() - hitTick) < -2 * static_cast<int64_t>(cost))
                return RouteStop;
        }
        return cost;
    }
    m_dwMoveFlags = (m_dwMoveFlags & ~(MoveHandedOver | MoveMakingWay)) | MoveWaitingAhead;
    // The low half of the step code is the direction this unit waits on, the high half the
    // direction of whoever waits on it. 0xF there means nobody, so direction 3 becomes 0xF3.
    m_stepCode = static_cast<uint8_t>((direction & 0xF) | 0xF0);
    return -blocker->StepAside(cost, direction);
}

// Like ResolveUnitAhead, but without the checks for buildings and busy blockers: a negative cost
// goes back as it is. The blocker is told noteDirection as the asker's direction, while the
// asker's own step code keeps direction.
int32_t CMoveable::ResolveUnitAhead2(int32_t x, int32_t y, int32_t band, int32_t direction, int32_t noteDirection,
                                     int32_t depth, uint64_t route)
{
    const bool askerInAir = IsFlyerInAir(*this);
    CRefPtr<CMapObject> holder;
    CMoveable* blocker = nullptr;
    // (Both look-ups find units only, so no other object answers here.)
    if ((direction < Directions && !askerInAir) || direction == AskerDirectionCandidate)
        blocker = unitcells::MovingUnitAt(x, y, band, holder);
    else
        blocker = FlyerInBand(x, y, band, this, holder);
    if (blocker == nullptr)
        return RouteWaitShort;
    if (const int32_t wait = WaitOrStartMakeWay(*this, *blocker); wait != 0)
        return wait;
    const int32_t cost = blocker->MakeWayCost(depth, route, askerInAir ? 0 : 2);
    if (cost < 0)
        return cost;
    m_dwMoveFlags = (m_dwMoveFlags & ~(MoveHandedOver | MoveMakingWay)) | MoveWaitingAhead;
    m_stepCode = static_cast<uint8_t>((direction & 0xF) | 0xF0);
    return blocker->StepAside(cost, noteDirection);
}

// Answers 0 when the cell has room or the unit cannot leave it, and x and y then stay unchanged.
// Any other answer short of INT_MAX means the neighbour now in x and y is the cell to fly to.
int32_t CMoveable::FindAirSpot(int32_t depth, uint64_t route, int32_t& x, int32_t& y, int32_t flag)
{
    if (depth < FindAirSpotFloor)
        return INT_MAX;
    if (!IsCellInside(x, y))
        return 0;
    const int32_t used = std::popcount(static_cast<uint32_t>(airbands::Mask(x, y) & airbands::AllBands));
    const int32_t ceiling = airbands::GroundBand(x, y);
    // Room is judged by the bands in use plus the ground band. With a span of 1 the sum must stay
    // below 10, and with flag set three bands in use already count as crowded.
    if ((flag == 0 || used < 3) && used + ceiling < 13 - 3 * GetAirBandSpan())
        return 0;
    if (depth == 1)
    {
        const int32_t flyers = FlyersAtCellMiddle(x, y);
        // The higher the ground, the fewer flyers may share the middle: below 4 at ground band 0,
        // below 2 at ground band 4, since (4 + 2) / 3 is 2. With flag set there may be none, and
        // the count does not leave out this unit itself.
        if (flyers < 4 - (ceiling + 2) / 3 && (flag == 0 || flyers == 0))
            return 0;
    }
    // One straight line: the direction comes from the unit's own band, the same at every depth.
    int32_t d = static_cast<int32_t>(m_airRoute & 0xF) % 9;
    // The route packs one direction in three bits, the nearest asker lowest. Each deeper call
    // shifts it by three to reach the next one.
    const int32_t asker = static_cast<int32_t>(route & 7);
    if (depth > 0)
    {
        if (d == AskerDirectionCandidate)
            d = asker;
        else if (d == asker)
            return 0;
    }
    else if (d == AskerDirectionCandidate)
        return 0;
    const int32_t nx = x + DirectionDx[d];
    const int32_t ny = y + DirectionDy[d];
    if (!IsCellInside(nx, ny) || CellLayers().groundClass[CellIndex(nx, ny)] >= airbands::BlocksAir)
        return 0;
    int32_t sx = nx;
    int32_t sy = ny;
    // The deeper search works on copies, so the caller gets the neighbouring cell and not the far
    // end of the line.
    const int32_t answer = FindAirSpot(depth - 1, route >> 3, sx, sy, flag);
    if (answer == INT_MAX)
        return 0;
    x = nx;
    y = ny;
    return answer + 1;
}

// Gives the ticks needed to clear the cell, or a negative number when the unit cannot now: -1 for
// no way, or the negated ticks of the step it is finishing. The chosen direction is left in the
// low half of m_stepCode for StepAside, which relies on this call having come first.
int32_t CMoveable::MakeWayCost(int32_t depth, uint64_t route, int32_t flags)
{
    if (m_wRouteStamp == s_makeWayGeneration && s_makeWayGeneration != 0)
        return makeWayCost;
    // Stamped with cost -1 before the search, so that a chain leading back to this unit finds it
    // closed. This stamp, not the depth, is what ends the recursion.
    m_wRouteStamp = s_makeWayGeneration;
    makeWayCost = -1;
    if ((m_dwMoveFlags & MoveNoMakingWay) != 0)
        return -1;
    if (AsksAsFlyer(*this))
    {
        makeWayCost = static_cast<int16_t>(AirMakeWayCost(depth, route, flags));
        return makeWayCost;
    }
    const int32_t left =
        unitcells::HasStepUnderWay(*this) ? EstimateRouteTicks(0, nullptr) : -static_cast<int32_t>(m_wStepLeft);
    if (left >= 1)
    {
        makeWayCost = static_cast<int16_t>(-std::min(left, static_cast<int32_t>(INT16_MAX)));
        return makeWayCost;
    }
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    const int32_t askerDirection = static_cast<int32_t>(route & 7);
    // Kept in 64 bits because the comparison below may multiply it by three while it is still
    // INT_MAX.
    int64_t best = INT_MAX;
    bool taken = false;
    for (int32_t candidate = 0; candidate < CandidateCount; ++candidate)
    {
        // While depth is above 0 the asker's direction is left out here and comes last as
        // candidate 8. At depth 0 and below it is an ordinary candidate and candidate 8 is
        // dropped.
        if (depth > 0 && candidate == askerDirection)
            continue;
        if (candidate == AskerDirectionCandidate && depth <= 0)
            continue;
        const int32_t d = candidate == AskerDirectionCandidate ? askerDirection : candidate;
        const int32_t nx = x + DirectionDx[d];
        const int32_t ny = y + DirectionDy[d];
        if (!unitcells::IsInWorld(nx, ny) || !route::IsStepOpen(x, y, d, level))
            continue;
        const int32_t terrainClass = unitcells::TerrainClassAt(nx, ny, level);
        // A terrain factor of 0, also the default for a missing field, means the unit type cannot
        // enter that terrain.
        if (terrainClass < 0 || m_pTypeRecord == nullptr ||
            m_pTypeRecord->GetIntOr(FieldTerrainFactors + terrainClass, 0) == 0)
            continue;
        const uint32_t mark = MarkAt(nx, ny, level);
        if (mark >= MarkBlocked)
            continue;
        const bool ahead = candidate == AskerDirectionCandidate;
        int64_t cost = 0;
        if (mark == MarkFree)
        {
            cost = TicksOneStep(*this, d);
            // Stepping on ahead of the asker would leave the unit in its way again, so a free cell
            // there must cost less than a third of the best so far: against 30, a cost of 9 wins
            // and 10 does not.
            if ((ahead ? 3 * cost : cost) >= best)
                continue;
        }
        else
        {
            CRefPtr<CMapObject> holder;
            CMoveable* other = unitcells::MovingUnitAt(nx, ny, level, holder);
            if (other == nullptr)
                continue;
            // The unit standing there must clear its cell first, so its cost is added to this
            // unit's own step. The route is shifted to bring up the direction for the next depth.
            const int32_t chain = other->MakeWayCost(depth - 1, route >> 3, flags);
            if (chain < 0)
                continue;
            cost = chain + TicksOneStep(*this, d);
            if (cost < 0 || cost >= (ahead ? 3 * best : best))
                continue;
        }
        best = cost;
        taken = true;
        // Written at each improvement, so the last one written belongs to the best cost. The high
        // half, which names the waiting unit, is kept.
        m_stepCode = static_cast<uint8_t>((m_stepCode & 0xF0) | d);
    }
    const int32_t answer = taken ? static_cast<int32_t>(std::min<int64_t>(best, INT16_MAX)) : -1;
    makeWayCost = static_cast<int16_t>(answer);
    return answer;
}

// Tries to rise within the own cell first and looks for a neighbouring cell only if that fails.
// Rising costs 10 ticks a band on top of any chain above, and moving sideways costs 10.
int32_t CMoveable::AirMakeWayCost(int32_t depth, uint64_t route, int32_t flags)
{
    if (!unitcells::IsAtRest(*this))
        return -1;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    // A request below no band at all asks for no more than one band up.
    const int32_t r = std::max(flags, 0);
    const int32_t b = static_cast<int32_t>(m_airRoute & 0xF);
    const int32_t h = GetAirBandSpan();
    const int32_t k = m_airRoute != 0 ? r : 0;
    int32_t cost = -1;
    int32_t code = -1;
    bool search = true;
    if (r + b < airbands::Bands)
    {
        // The band that must be clear after the rise. With a span of 1, a low half of 2 and r = 0
        // it is band 3; if that is free or above the top band, the answer is cost 10 with code 9.
        const int32_t bit = h + b + k;
        if (bit > airbands::TopBand || (airbands::Mask(x, y) & (1u << bit)) == 0)
        {
            cost = 10 * (r + 1);
            code = FirstBandCode + r;
            search = false;
        }
        else
        {
            CRefPtr<CMapObject> holder;
            if (CMoveable* other = FlyerInBand(x, y, bit, this, holder))
            {
                const int32_t theirs = static_cast<int32_t>(other->m_airRoute & 0xF);
                // How far the flyer above must rise to leave enough room. With r = 0, b = 2, a
                // span of 1 and theirs = 4 it is 0 + 2 + 2 - 4 + 1 = 1, which is a rise of two
                // bands. A negative result is raised to 0 in the next call.
                const int32_t asked = (m_airRoute != 0 ? r : r - 2) + b + 2 * h - theirs + 1;
                const int32_t chain = other->MakeWayCost(depth - 1, route >> 3, asked);
                if (chain >= 0)
                {
                    cost = chain + 10 * (r + 1);
                    code = FirstBandCode + r;
                    search = false;
                }
                else if (chain < -1)
                    search = false;
            }
        }
    }
    if (search)
    {
        int32_t sx = x;
        int32_t sy = y;
        if (FindAirSpot(1, route, sx, sy, 1) != 0)
        {
            code = DirectionOfStep(sx - x, sy - y);
            cost = code >= 0 ? 10 : -1;
        }
    }
    if (code >= 0)
        m_stepCode = static_cast<uint8_t>((m_stepCode & 0xF0) | code);
    return std::min(cost, static_cast<int32_t>(INT16_MAX));
}

// Carries out the code chosen by AirMakeWayCost: 0 to 7 flies to that neighbour, 9 to 11 rises one
// to three bands. If another flyer holds the needed band, that one steps aside first and this one
// waits. An unusable code or a cell off the map gives 1.
int32_t CMoveable::AirStepAside(int32_t delay, int32_t d)
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t margin = GetBandMargin();
    // While a flyer in the way steps aside first, this one waits to be released.
    const auto waitFor = [&](CMoveable& other, int32_t otherDirection)
    {
        const int32_t answer = other.StepAside(delay, otherDirection);
        m_wStepLeft = WaitUntilReleased;
        m_wStepTicks = WaitUntilReleased;
        m_dwMoveFlags |= MoveWaitingAhead;
        m_wStepAux = ChainRest;
        if ((m_dwMoveFlags & MoveOnWay) == 0)
            SetState(StateMove);
        // The times add up along the chain: two flyers, one making room for the other, give 20.
        return answer + AirStepAsideTicks;
    };
    const auto goOn = [&]()
    {
        // A unit at rest has no running step to count down, so it is given one tick to set it
        // going.
        if (unitcells::IsAtRest(*this))
            m_wStepLeft = 1;
        m_wStepAux = static_cast<uint16_t>(StepAsideRest(delay));
        if ((m_dwMoveFlags & MoveOnWay) == 0)
            SetState(StateMove);
        return AirStepAsideTicks;
    };
    if (d < Directions)
    {
        const int32_t tx = x + DirectionDx[d];
        const int32_t ty = y + DirectionDy[d];
        if (!IsCellInside(tx, ty))
            return 1;
        m_destX = static_cast<uint8_t>(tx);
        m_destY = static_cast<uint8_t>(ty);
        // The low half of m_airRoute counts bands from 1, the mask from 0. A flyer holding no
        // bands gets -1 here and skips the check.
        const int32_t band = static_cast<int32_t>(m_airRoute & 0xF) - 1;
        CRefPtr<CMapObject> holder;
        if (band >= 0 && (airbands::Mask(tx, ty) & airbands::Bit(band)) != 0)
        {
            if (CMoveable* other = FlyerInBand(tx, ty, band, this, holder))
                return waitFor(*other, d);
        }
        m_dwMoveFlags |= MoveMakingWay;
        return goOn();
    }
    if (d > LastBandCode || d < FirstBandCode)
        return 1;
    const int32_t up = d - 8;
    const int32_t high = static_cast<int32_t>((m_airRoute >> 4) & 0xF);
    CRefPtr<CMapObject> holder;
    if (m_airRoute != 0 && high + margin <= airbands::TopBand &&
        (airbands::Mask(x, y) & airbands::Bit(high + margin)) != 0)
    {
        if (CMoveable* other = FlyerInBand(x, y, high + margin, this, holder))
            return waitFor(*other, d);
    }
    if (m_airRoute == 0)
    {
        // Off the ground first: the two lowest bands, lifting off.
        SetBandRange(1, x, y, 0, 1, 0);
        m_dwMoveFlags |= MoveLiftingOff;
        // Both halves start at 1, so the rise below begins from the lowest band: code 9 then turns
        // 0x11 into 0x21.
        m_airRoute = 0x11;
    }
    const int32_t from = static_cast<int32_t>((m_airRoute >> 4) & 0xF);
    const int32_t to = std::min(from + up, airbands::Bands);
    // The bands passed on the way up, with the margin above the new band.
    if (to > from)
        SetBandRange(1, x, y, from + margin, std::min(to - 1 + margin, airbands::TopBand), 0);
    m_airRoute = (m_airRoute & ~0xF0ull) | (static_cast<uint64_t>(to) << 4);
    m_dwMoveFlags |= MoveMakingWay | MoveAheadReserved;
    return goOn();
}

// Carries out the direction MakeWayCost left in the step code, so it must follow that call within
// the same request. The asker's direction goes into the high half, where
// NoticeWaitingUnitsOfLeaving reads it to find the waiting unit. Returns the ticks until the cell
// should be clear.
int32_t CMoveable::StepAside(int32_t delay, int32_t direction)
{
    const int32_t d = m_stepCode & 0xF;
    m_stepCode = static_cast<uint8_t>(d | ((direction & 0xF) << 4));
    m_dwMoveFlags &= ~(MoveWaitingAhead | MoveHandedOver | MoveMakingWay);
    if (AsksAsFlyer(*this))
        return AirStepAside(delay, d);
    if (d >= Directions)
        return 1;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    const int32_t tx = x + DirectionDx[d];
    const int32_t ty = y + DirectionDy[d];
    const bool free = MarkAt(tx, ty, level) == MarkFree;
    if (free)
        m_dwMoveFlags |= MoveMakingWay;

    const bool destinationHere = m_destX == x && m_destY == y && ((m_dwDestFlags & DestLevel) != 0) == (level != 0);
    if (destinationHere)
    {
        // A unit already at its destination steps out and comes back. With DestStayOnNewCell set,
        // the new cell becomes its destination instead, as otherwise it would still count as away
        // from its goal.
        if ((m_dwDestFlags & DestStayOnNewCell) == 0)
            m_route = unitroute::Make({d, Opposite[d]});
        else
        {
            m_route = unitroute::Make({d});
            m_destX = static_cast<uint8_t>(tx);
            m_destY = static_cast<uint8_t>(ty);
            // Sets every flag except two: DestLevel follows the level the unit stands on, and
            // DestPlanLevel keeps its old value.
            m_dwDestFlags = (0xFFFFFFFFu & ~(DestPlanLevel | DestLevel)) | (level != 0 ? DestLevel : 0) |
                            (m_dwDestFlags & DestPlanLevel);
        }
        m_route |= unitroute::FlagB;
        SetYielding(1);
        if ((m_dwMoveFlags & MoveOnWay) == 0)
            SetState(StateMove);
    }
    else
        m_route = unitroute::Make({d}, free ? unitroute::FlagB : 0);
    m_savedRoute = m_route;
    // The old region path no longer fits the one-step route, so it is rebuilt from the unit's own
    // region and the target's, the latter only if it differs.
    ForgetRegionPath();
    const int32_t slice = GetWalkMovementKind() & 1;
    CPathRegion* own = route::RegionAt(x, y, level, slice);
    CPathRegion* target = unitcells::IsInWorld(tx, ty) ? route::RegionAt(tx, ty, level, slice) : nullptr;
    if (own != nullptr)
        m_regionPath.emplace_back(own);
    if (target != nullptr && target != own)
        m_regionPath.emplace_back(target);

    if (free)
    {
        if (unitcells::IsAtRest(*this))
            m_wStepLeft = 1;
        m_dwMoveFlags |= MoveAheadReserved;
        // The cell is reserved at once, before the unit moves, so that it no longer reads as free
        // to others.
        SetCellMark(MarkReserved, tx, ty, level, 0, 1);
        m_wStepAux = static_cast<uint16_t>(StepAsideRest(delay));
        return TicksOneStep(*this, d) + 1;
    }
    CRefPtr<CMapObject> holder;
    if (CMoveable* other = unitcells::MovingUnitAt(tx, ty, level, holder))
        other->StepAside(delay, d);
    m_wStepLeft = WaitUntilReleased;
    m_wStepTicks = WaitUntilReleased;
    m_dwMoveFlags |= MoveWaitingAhead;
    m_wStepAux = ChainRest;
    return TicksOneStep(*this, d) + 1;
}

// Looks for a facing whose neighbouring cell can be stood on. Returns 1 when facing was changed
// and 0 when the rounded present facing stays, which is also the answer when nothing suits.
int32_t CMoveable::FindPostureFacing(uint8_t& facing)
{
    facing = static_cast<uint8_t>(RoundFacing(m_dir.x));
    // A unit off the map has no cells around it and lies down as it is.
    if ((TypeFlags() & TypeFlagLiesAnywhere) != 0 || !IsPlaced())
        return 0;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    const uint8_t start = facing;
    auto enterable = [&](uint8_t f)
    {
        const int32_t d = DirectionOfFacing(f);
        return CanStandOn(x + DirectionDx[d], y + DirectionDy[d], level) != 0;
    };
    if (enterable(start))
        return 0;
    // Facings run from 0 to 255, so 32 is an eighth of a turn. Smaller turns are tried first, and
    // the cast wraps the sum: 240 + 32 becomes 16.
    static constexpr int32_t Tries[] = {32, -32, 64, -64, 96, -96, 128};
    int32_t remembered = -1;
    for (int32_t offset : Tries)
    {
        const auto f = static_cast<uint8_t>(start + offset);
        if (enterable(f))
        {
            facing = f;
            return 1;
        }
        const int32_t d = DirectionOfFacing(f);
        const uint32_t mark = MarkAt(x + DirectionDx[d], y + DirectionDy[d], level);
        // Fallback for a cell that is neither free nor blocked. Later tries overwrite earlier
        // ones, so the widest such turn is kept.
        if (mark != MarkFree && mark != MarkBlocked)
            remembered = f;
    }
    const uint32_t own = MarkAt(x, y, level);
    if (remembered >= 0 && (own == MarkFree || own == MarkBlocked))
    {
        facing = static_cast<uint8_t>(remembered);
        return 1;
    }
    return 0;
}

// Reads the low half of the step code: 0 to 7 is a neighbouring cell, 8 the own cell, 9 to 11 a
// flyer above. Higher codes find nobody and give null.
CMoveable* CMoveable::UnitWaitedFor(CRefPtr<CMapObject>& holder)
{
    holder = nullptr;
    const int32_t code = m_stepCode & 0xF;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if (code < Directions)
        return unitcells::MovingUnitAt(x + DirectionDx[code], y + DirectionDy[code], level, holder);
    if (code == Directions)
        GetMovingUnitInCell(x, y, level, holder);
    else if (code <= 11)
    {
        // With a low half of 3 the unit's own band is 2, and code 9 looks in band 3, the next one
        // up. A unit without bands looks in band 0.
        const int32_t band = m_airRoute != 0 ? static_cast<int32_t>(m_airRoute & 0xF) + code - 9 : 0;
        GetFlyerInCell(x, y, band, holder);
    }
    CMapObject* found = holder.Get();
    return found != nullptr && found != this ? found->AsMoveable() : nullptr;
}

void CMoveable::NoticeWaitingUnitsOfLeaving(int32_t x, int32_t y, int32_t level)
{
    // The unit this one waits for steps aside for nobody now; this one's own cell passes on as if it had made way.
    // Off the grid the unit waits for no one and makes way for no one.
    bool makingWay = (m_dwMoveFlags & MoveMakingWay) != 0;
    if ((m_dwMoveFlags & MoveWaitingAhead) != 0 && (m_stepCode & 0xF) <= 11)
    {
        CRefPtr<CMapObject> holder;
        // Sets the high half to 0xF, so that when the unit ahead leaves later, it finds no
        // direction here and hands its cell to nobody.
        if (CMoveable* ahead = UnitWaitedFor(holder))
            ahead->m_stepCode = static_cast<uint8_t>(ahead->m_stepCode | 0xF0);
        makingWay = true;
    }
    m_dwMoveFlags &= ~(MoveWaitingAhead | MoveMakingWay);
    if (!makingWay)
        return;
    const int32_t n = m_stepCode >> 4;
    // A flyer above the cell does not wait on walkers yet.
    if (n >= Directions)
        return;
    // The cell handed over is the one the unit stands on, or, once a step has carried it past the middle, the one
    // behind it.
    const int32_t back = Opposite[unitroute::Head(m_route)];
    // The waiting unit walks in direction n, so it stands one cell back from the cell it wants, on
    // the opposite side. Both possible cells are tried, and the first match ends the search.
    const int32_t cells[2][2] = {{x, y}, {x + DirectionDx[back], y + DirectionDy[back]}};
    for (const auto& [cx, cy] : cells)
    {
        CRefPtr<CMapObject> holder;
        CMoveable* waiting =
            unitcells::MovingUnitAt(cx + DirectionDx[Opposite[n]], cy + DirectionDy[Opposite[n]], level, holder);
        if (waiting == nullptr || waiting == this || (waiting->m_dwMoveFlags & MoveWaitingAhead) == 0 ||
            (waiting->m_stepCode & 0xF) != n)
            continue;
        if (MarkAt(cx, cy, level) != MarkBlocked)
            waiting->SetCellMark(MarkReserved, cx, cy, level, 0, 1);
        // Without this the waiting unit would go on counting down from WaitUntilReleased.
        if (!unitcells::HasStepUnderWay(*waiting))
            waiting->m_wStepLeft = 1;
        // MoveMakingWay is set on the released unit too, so that when it leaves in turn, it hands
        // its own cell to the unit waiting behind it and the chain moves up one by one.
        waiting->m_dwMoveFlags = (waiting->m_dwMoveFlags | MoveAheadReserved | MoveMakingWay) & ~MoveWaitingAhead;
        if ((waiting->m_dwMoveFlags & MoveGuided) != 0)
            waiting->m_route = unitroute::WithHead(waiting->m_route, n);
        return;
    }
}
