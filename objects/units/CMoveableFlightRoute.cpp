// Which way a flyer goes next: its cell route from the world's air searches, and the bands it plans and reserves
// along the next cells so that it climbs over the ground and around other flyers smoothly.
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/GroundFollowing.h"
#include "objects/units/AirBands.h"
#include "objects/units/CMoveable.h"
#include "objects/units/RouteRations.h"
#include "objects/units/UnitAnimation.h"
#include "objects/units/UnitCells.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "world/CellLayers.h"
#include "world/route/AirRoute.h"
#include "world/route/CPathRegion.h"

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace unitwalk;

namespace
{

constexpr int32_t PlanSteps = 10;
constexpr int32_t RouteHorizon = 9;
constexpr int32_t AnimFlapA = 27;
// The destination flags of a flyer that moved on from a crowded destination: all set (no facing wanted, stop short,
// the destination fixed, the lift-off landing mode).
constexpr uint32_t MovedOnDestFlags = 0xFFFFFFFFu;

// Planning scratch of one call: per step its cell and band set.
struct SPlanStep
{
    int32_t x = 0;
    int32_t y = 0;
    uint32_t set = 0;
    // Widened to reach a later step: the flyer may climb or sink through a range of bands in this cell.
    bool range = false;
};

int32_t FirstByte(uint64_t airRoute, int32_t shift)
{
    return static_cast<int32_t>((airRoute >> shift) & 0xF);
}

// The band of the set nearest to the aim, searching outward one band at a time, upward first.
int32_t NearestBand(uint32_t set, int32_t aim)
{
    aim = std::clamp(aim, 0, airbands::TopBand);
    for (int32_t d = 0; d <= airbands::TopBand; ++d)
    {
        if ((set & airbands::Bit(aim + d)) != 0)
            return aim + d;
        if ((set & airbands::Bit(aim - d)) != 0)
            return aim - d;
    }
    return -1;
}

// The height of the ground at the corner of a cell, as a standing object's footprint gives it.
int32_t CornerHeight(CMoveable& unit, int32_t x, int32_t y)
{
    CShort3 corner;
    corner.SetU(static_cast<uint16_t>(x * 256), static_cast<uint16_t>(y * 256), 0);
    CByte3 direction = unit.GetDirection();
    FollowGround(unit, corner, direction, 0, 1);
    return corner.GetHeight();
}

int32_t Climb(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
{
    // Truncated toward 0.
    return (airbands::AirGround(toX, toY) - airbands::AirGround(fromX, fromY)) / airbands::BandStep;
}

// A flyer that made way in the air lets the unit waiting for it go on (false: none found at rest).
bool ReleaseUnitWaitingInAir(CMoveable& self, int32_t x, int32_t y)
{
    const int32_t margin = self.GetBandMargin();
    const int32_t own = self.m_stepCode & 0xF;
    const int32_t asker = self.m_stepCode >> 4;
    const int32_t low = FirstByte(self.m_airRoute, 0);
    self.m_dwMoveFlags &= ~CMoveable::MoveMakingWay;
    CRefPtr<CMapObject> holder;
    const auto flyerAt = [&](int32_t band)
    {
        GetFlyerInCell(x, y, std::clamp(band, 0, airbands::TopBand), holder);
    };
    bool bandCases = true;
    if (own < 9)
        flyerAt(asker - 1 + low);
    else if (own <= 11 && asker >= 9 && asker <= 11)
    {
        if (margin + 2 < low - 1)
            flyerAt(std::max((2 - margin) * 3 - asker + low, 0));
        else
        {
            GetMovingUnitInCell(x, y, 0, holder);
            if (holder.Get() == nullptr)
                flyerAt(airbands::GroundBand(x, y));
        }
    }
    else if (own <= 11 && asker < Directions && (self.m_airRoute & 0xFF) == 0x11)
    {
        bandCases = false;
        self.SetCellMark(CMoveable::MarkReserved, x, y, 0, 0, 1);
        const int32_t back = Opposite[asker];
        GetMovingUnitInCell(x + DirectionDx[back], y + DirectionDy[back], 0, holder);
    }
    CMoveable* waiting = holder.Get() != nullptr ? holder.Get()->AsMoveable() : nullptr;
    if (waiting == nullptr || waiting == &self || !unitcells::IsAtRest(*waiting))
        return false;
    waiting->m_wStepLeft = 1;
    waiting->m_dwMoveFlags = (waiting->m_dwMoveFlags | CMoveable::MoveAheadReserved | CMoveable::MoveMakingWay) &
                             ~CMoveable::MoveWaitingAhead;
    if (!bandCases)
        return true;
    if ((waiting->m_dwMoveFlags & CMoveable::MoveLanded) != 0)
    {
        CMoveable::SetBandRange(1, x, y, 0, 1, 0);
        waiting->m_airRoute = 0x11;
        waiting->m_dwMoveFlags |= CMoveable::MoveLiftingOff;
    }
    else if (own >= 9 && (waiting->m_stepCode & 0xF) >= 9 && (waiting->m_stepCode & 0xF) <= 11)
    {
        // The bands it climbs into are its own now.
        const int32_t theirs = static_cast<int32_t>(waiting->m_airRoute & 0xF);
        for (int32_t i = 0; i < (waiting->m_stepCode & 0xF) - 9 + 1; ++i)
        {
            CMoveable::SetBandRange(1, x, y, theirs + i + margin, theirs + i + margin, 0);
            waiting->m_airRoute += 0x10;
        }
    }
    return true;
}

} // namespace

bool CMoveable::FollowGuideInFlight(int32_t x, int32_t y, int32_t advance, int32_t& presentHeight, int32_t& nextHeight,
                                    int32_t& answer)
{
    const int32_t z = m_ptLoc.GetHeight();
    const int32_t ownMark = static_cast<int32_t>(unitcells::MarkAt(x, y, 0));
    int32_t lookX = x;
    int32_t lookY = y;
    if (ownMark != MarkBlocked)
    {
        const int32_t head = unitroute::Head(m_route);
        const int32_t look = (m_route & unitroute::FlagA) != 0 ? head : Opposite[head];
        lookX += DirectionDx[look];
        lookY += DirectionDy[look];
    }
    CRefPtr<CMapObject> guideHolder;
    CMapObject* guide = unitcells::ObjectAt(lookX, lookY, 0, guideHolder, this);
    const int32_t g = guide != nullptr ? guide->GetGuideDirection(this) : CMapObject::GuideNone;
    if (g == CMapObject::GuideNone)
    {
        m_dwMoveFlags &= ~(MoveGuided | MoveGuidedFromBlocked);
        return false;
    }
    presentHeight = nextHeight = z;
    if (g < 0 || g >= Directions)
    {
        answer = g == CMapObject::GuideWaitTick ? -1 : g;
        return true;
    }
    const int32_t tx = x + DirectionDx[g];
    const int32_t ty = y + DirectionDy[g];
    const int32_t terrainClass = unitcells::TerrainClassAt(tx, ty, 0);
    if (terrainClass < 0 || m_pTypeRecord == nullptr ||
        m_pTypeRecord->GetIntOr(FieldTerrainFactors + terrainClass, 0) == 0)
    {
        answer = RouteWaitGuideTarget;
        return true;
    }
    const int32_t targetMark = static_cast<int32_t>(unitcells::MarkAt(tx, ty, 0));
    if (targetMark == MarkBlocked)
    {
        CRefPtr<CMapObject> holder;
        if (unitcells::ObjectAt(tx, ty, 0, holder, this) != guide)
        {
            answer = RouteWaitBlocked;
            return true;
        }
    }
    // Out of a blocked cell into one a unit holds: the route stays, and that unit is asked to make way.
    if (ownMark == MarkBlocked && targetMark >= MarkReserved && targetMark <= MarkBusy)
    {
        answer = advance != 0 ? RouteWaitShort : ResolveUnitAhead(tx, ty, 0, g, 1, unitroute::Make({g}));
        return true;
    }
    if (targetMark == MarkFree)
        SetCellMark(MarkReserved, tx, ty, 0, 0, 1);
    m_route = (m_route & (unitroute::FlagA | unitroute::FlagB)) | static_cast<uint64_t>(g);
    m_dwMoveFlags |= MoveAheadReserved;
    nextHeight = CornerHeight(*this, tx, ty);
    answer = g;
    return true;
}

bool CMoveable::MovedOnFromCrowdedDestination(int32_t x, int32_t y, int32_t margin)
{
    const int32_t low = FirstByte(m_airRoute, 0) - 1;
    const int32_t high = FirstByte(m_airRoute, 4) - 1;
    if (low < 0 || high < 0)
        return false;
    // Its own bands do not count against the cell while it looks.
    SetBandRange(0, x, y, std::min(low, high), std::max(low, high), margin);
    int32_t spotX = x;
    int32_t spotY = y;
    const int32_t found = FindAirSpot(1, m_route, spotX, spotY, (m_dwDestFlags & DestStopShort) != 0 ? 1 : 0);
    SetBandRange(1, x, y, std::min(low, high), std::max(low, high), margin);
    if (found == 0 || (spotX == x && spotY == y))
        return false;
    m_destX = static_cast<uint8_t>(spotX);
    m_destY = static_cast<uint8_t>(spotY);
    m_dwDestFlags = MovedOnDestFlags;
    return true;
}

int32_t CMoveable::NextFlightDirection(int32_t x, int32_t y, int32_t& presentHeight, int32_t& nextHeight,
                                       int32_t advance)
{
    const int32_t z = m_ptLoc.GetHeight();
    const int32_t margin = GetBandMargin();
    const int32_t body = GetBodyKind();
    if (!IsCellInside(x, y))
    {
        presentHeight = nextHeight = z;
        return RouteStop;
    }

    // The heights of the planned bands, and the route head as the answer.
    const auto answerPlanned = [&]() -> int32_t
    {
        const int32_t head = unitroute::Head(m_route);
        m_dwMoveFlags |= MoveAheadReserved;
        const int32_t high = FirstByte(m_airRoute, 4);
        presentHeight = high != 0 ? airbands::BandHeight(x, y, high - 1) : z;
        const int32_t nx = x + DirectionDx[head];
        const int32_t ny = y + DirectionDy[head];
        const int32_t nextLow = FirstByte(m_airRoute, 8);
        if (nextLow != 0 && IsCellInside(nx, ny))
            nextHeight = airbands::BandHeight(nx, ny, nextLow - 1);
        else
            nextHeight = CornerHeight(*this, x, y);
        return head;
    };
    // Cut back to the route head and the present band.
    const auto reduce = [&](int32_t answer) -> int32_t
    {
        presentHeight = nextHeight = z;
        ReleaseAirRoute(x, y, margin);
        m_route = unitroute::WithHead(m_route & unitroute::FlagB, unitroute::Head(m_route));
        const uint64_t low = m_airRoute & 0xF;
        if (low != 0)
        {
            const int32_t high = FirstByte(m_airRoute, 4);
            if (high != 0)
                SetBandRange(0, x, y, static_cast<int32_t>(low) - 1, high - 1, margin);
            SetBandRange(1, x, y, static_cast<int32_t>(low) - 1, static_cast<int32_t>(low) - 1, margin);
            m_airRoute = (low << 4) | low;
        }
        return answer;
    };

    // 1. Reserved ahead already.
    if ((m_dwMoveFlags & MoveAheadReserved) != 0)
    {
        if (m_airRoute == 0)
        {
            const int32_t head = unitroute::Head(m_route);
            presentHeight = z;
            nextHeight = CornerHeight(*this, x + DirectionDx[head], y + DirectionDy[head]);
            return head;
        }
        return answerPlanned();
    }
    // 2. A flyer that made way in the air hands over to the unit that waited for it.
    if ((m_dwMoveFlags & MoveMakingWay) != 0 && m_airRoute != 0)
    {
        if (!ReleaseUnitWaitingInAir(*this, x, y))
        {
            presentHeight = nextHeight = z;
            return RouteWaitShort;
        }
    }
    // 3. Waiting for a unit that makes way.
    if ((m_dwMoveFlags & MoveWaitingAhead) != 0)
        return RouteWaitForMakingWay;
    // 4. Hovering over a spot.
    if ((m_dwMoveFlags & MoveHoveringOverSpot) != 0)
    {
        if ((m_airRoute >> 8) != 0 || (m_airRoute & 0xFF) > 15)
        {
            int32_t lowest = airbands::GroundBand(x, y);
            if (lowest != 0)
                ++lowest;
            const int32_t low = FirstByte(m_airRoute, 0);
            if (low - 1 == lowest && low == FirstByte(m_airRoute, 4))
            {
                const bool turning = (m_dwDestFlags & DestNoFacing) == 0 &&
                                     static_cast<uint8_t>(m_dwDestFlags & 0xFF) != m_dir.x && body != 3;
                if (turning)
                    presentHeight = nextHeight = airbands::BandHeight(x, y, low - 1);
                else
                {
                    presentHeight = nextHeight = m_wTurnParam;
                    MarkAirRoute(0);
                    m_airRoute &= 0xF;
                }
                return RouteArrived;
            }
            int32_t height = z;
            const int32_t code = DescendToLowestBand(x, y, height);
            presentHeight = nextHeight = height;
            return code < 0 ? code : RouteArrived;
        }
        presentHeight = nextHeight = m_wTurnParam;
        return RouteArrived;
    }
    // 5. Holding only its ground cell: rise first.
    if (m_airRoute >= 1 && m_airRoute <= 15)
    {
        if (body == 1 && (m_dwMoveFlags & MoveOnItsWay) == 0)
        {
            const UnitAnimation flap = GetAnimation(AnimFlapA);
            m_wAnimFirst = static_cast<uint16_t>(flap.first);
            m_wAnimLast = static_cast<uint16_t>(flap.first);
        }
        m_dwMoveFlags |= MoveOnItsWay;
        const int32_t band = static_cast<int32_t>(m_airRoute & 0xF);
        m_airRoute = static_cast<uint64_t>((band << 4) | band);
        presentHeight = nextHeight = airbands::BandHeight(x, y, band - 1);
        return RouteStop;
    }
    // 6. Guided by a gate or a building.
    if ((m_dwMoveFlags & MoveGuided) != 0)
    {
        int32_t answer = 0;
        if (FollowGuideInFlight(x, y, advance, presentHeight, nextHeight, answer))
            return answer;
    }
    // 7. The region path: a region of it gone means a replan; an empty one is the direct air search's and stays.
    RestoreRegionPath();
    bool replan = false;
    for (const CRefCountedPtr<CPathRegion>& region : m_regionPath)
    {
        if (region.Get() == nullptr || !region->IsLive())
            replan = true;
    }
    // The route head is consumed on the entry place.
    if (advance != 0 && unitroute::Count(m_route) != 0)
    {
        m_route = unitroute::Consume(m_route);
        m_airRoute >>= 8;
    }
    // A destination that moved away from the one planned for (cells only: flyers plan on level 0).
    if (!replan && (m_planDestX != m_destX || m_planDestY != m_destY))
        replan = RegionPathMissesDestination(0, 0, GetWalkMovementKind() & 1);
    m_dwMoveFlags &= ~(MoveBandStep | MoveBandStepMark);

    // 8. At the destination cell: it stays unless it came there from a move and the air is crowded.
    if (x == m_destX && y == m_destY)
    {
        ReleaseAirRoute(x, y, margin);
        const int32_t high = FirstByte(m_airRoute, 4);
        if (!(high != 0 && advance == 0 && m_lastFlightStepMoved != 0 && MovedOnFromCrowdedDestination(x, y, margin)))
        {
            presentHeight =
                m_airRoute != 0 && high != 0 ? airbands::BandHeight(x, y, high - 1) : CornerHeight(*this, x, y);
            nextHeight = presentHeight;
            return RouteArrived;
        }
        replan = true;
    }

    // 9. and 10. Elsewhere: plan the bands ahead, searching for more route where needed.
    int32_t searches = 0;
    bool rationCounted = false;
    replan = replan || unitroute::Count(m_route) == 0;
    for (;;)
    {
        const int32_t count = unitroute::Count(m_route);
        const bool wantsMore = replan || (count <= RouteHorizon && (m_route & unitroute::FlagA) == 0);
        if (wantsMore && searches <= 3)
        {
            // 10. A replan starts afresh from the present cell. So does a further search while nothing is planned
            // ahead and no region path leads on: the route may then be the facing direction left by a search that
            // found nothing, and a search from its end would run on through air that no search let through.
            const bool restart = replan || count == 0;
            int32_t before = count;
            if (restart || (m_regionPath.empty() && (m_airRoute >> 8) == 0))
            {
                if (restart)
                {
                    if (searches == 0)
                        searches = 1;
                    before = 0;
                }
                m_regionPath.clear();
                m_planDestX = m_destX;
                m_planDestY = m_destY;
                ReleaseAirRoute(x, y, margin);
                m_route = 0;
            }
            int32_t ex = x;
            int32_t ey = y;
            for (int32_t i = 0; i < unitroute::Count(m_route); ++i)
            {
                const int32_t d = static_cast<int32_t>(m_route >> (3 * i)) & 7;
                ex += DirectionDx[d];
                ey += DirectionDy[d];
            }
            const uint64_t found =
                airroute::FindAirRoute(ex, ey, m_destX, m_destY, body == 3 ? -1 : DirectionOfFacing(m_dir.x));
            m_route = airroute::AppendAirRoute(m_route, found);
            ++searches;
            replan = false;
            if (unitroute::Count(m_route) == 0)
            {
                presentHeight = nextHeight = z;
                m_route = unitroute::Make({body == 3 ? 0 : DirectionOfFacing(m_dir.x)});
                return RouteStop;
            }
            // A search that adds no direction ends the searching of this call: the route found is planned.
            if (unitroute::Count(m_route) > before && searches < 3)
                continue;
        }
        // Byte 1 already planned: the answer as it stands.
        if (((m_airRoute >> 8) & 0xFF) != 0)
            return answerPlanned();

        // 9.1 to 9.3: the band sets of the steps ahead.
        std::array<SPlanStep, PlanSteps> steps{};
        const int32_t horizon = std::min(unitroute::Count(m_route), PlanSteps - 1);
        const int32_t present = FirstByte(m_airRoute, 0) - 1;
        const int32_t presentHigh = FirstByte(m_airRoute, 4) - 1;
        steps[0].x = x;
        steps[0].y = y;
        bool grown = false;
        if (m_airRoute == 0)
        {
            const uint32_t occupied = airbands::Occupied(x, y);
            uint32_t set = 0;
            int32_t b = 0;
            for (; b <= airbands::TopBand && (occupied & (1u << b)) == 0; ++b)
            {
                if (b >= margin)
                    set |= 1u << (b - margin);
            }
            if (b > airbands::TopBand)
                set |= airbands::RangeBits(airbands::Bands - margin, airbands::TopBand);
            steps[0].set = set;
            grown = true;
        }
        else
            steps[0].set = airbands::RangeBits(std::min(present, presentHigh), std::max(present, presentHigh));
        int32_t reached = 0;
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            if (pass == 1)
            {
                if (grown || present < 0)
                    break;
                // The growing pass: the present range grown through the free bands of the cell.
                SetBandRange(0, x, y, present, present, margin);
                int32_t changed = 0;
                steps[0].set = GrowBandSet(steps[0].set, airbands::Occupied(x, y), changed, margin);
                SetBandRange(1, x, y, present, present, margin);
                grown = true;
            }
            reached = 0;
            for (int32_t i = 1; i <= horizon; ++i)
            {
                const int32_t d = static_cast<int32_t>(m_route >> (3 * (i - 1))) & 7;
                steps[i].x = steps[i - 1].x + DirectionDx[d];
                steps[i].y = steps[i - 1].y + DirectionDy[d];
                if (!IsCellInside(steps[i].x, steps[i].y))
                    break;
                const uint32_t occupied = airbands::Occupied(steps[i].x, steps[i].y);
                const int32_t climb = Climb(steps[i - 1].x, steps[i - 1].y, steps[i].x, steps[i].y);
                uint32_t set = ReachableBands(steps[i - 1].set, occupied, climb, margin, 1);
                // Widening the earlier steps, the latest first, while it adds bands.
                for (int32_t back = i - 1; set == 0 && grown && back >= 0; --back)
                {
                    int32_t changed = 0;
                    const uint32_t own =
                        back == 0 && present >= 0 ? airbands::RangeBits(present - margin, present + margin) : 0;
                    const uint32_t wider = GrowBandSet(
                        steps[back].set, airbands::Occupied(steps[back].x, steps[back].y) & ~own, changed, margin);
                    if (changed == 0)
                        continue;
                    steps[back].set = wider;
                    steps[back].range = back > 0;
                    for (int32_t k = back + 1; k <= i; ++k)
                    {
                        const int32_t c = Climb(steps[k - 1].x, steps[k - 1].y, steps[k].x, steps[k].y);
                        steps[k].set =
                            ReachableBands(steps[k - 1].set, airbands::Occupied(steps[k].x, steps[k].y), c, margin, 1);
                    }
                    set = steps[i].set;
                }
                if (set == 0)
                    break;
                steps[i].set = set;
                reached = i;
            }
            if (reached == horizon)
                break;
        }

        if (reached == 0)
        {
            if (steps[0].set == 0)
            {
                CSearchRation& ration = GroundRouteRation();
                if (ration.IsSpent())
                {
                    ration.CountRefusal();
                    return reduce(RouteWaitRation);
                }
                ration.Count();
                // The flyers in the air around the unit are asked to make way.
                reduce(RouteWaitShort);
                return ResolveUnitAhead(x, y, 0, 9, 0, 0);
            }
            if (searches < 2)
            {
                replan = true;
                ++searches;
                continue;
            }
            if (searches == 2)
            {
                CSearchRation& ration = FlyerRouteRation();
                if (!ration.IsSpent())
                {
                    ration.Count();
                    rationCounted = true;
                    replan = true;
                    ++searches;
                    continue;
                }
                ration.CountRefusal();
                return reduce(RouteWaitShort);
            }
            return reduce(rationCounted ? RouteWaitRation : RouteWaitShort);
        }

        // 9.4: the band of the last step nearest to the aimed band, then back toward the first.
        int32_t aim = 1;
        const uint32_t landing = (m_dwDestFlags >> 28) & 3;
        if ((m_route & unitroute::FlagA) != 0 && landing != 0 && reached == unitroute::Count(m_route))
            aim = landing == 3 ? airbands::TopBand : 0;
        // Per step the band it enters by (choice) and the band it leaves by (exit); they differ on a range step.
        std::array<int32_t, PlanSteps> choice{};
        std::array<int32_t, PlanSteps> exitBand{};
        choice[reached] = NearestBand(steps[reached].set, aim);
        exitBand[reached] = choice[reached];
        const int32_t start = present >= 0 ? present : airbands::LowestBand(steps[0].set);
        const int32_t startHeight = airbands::AirGround(x, y) / airbands::BandStep + start;
        const int32_t endHeight =
            airbands::AirGround(steps[reached].x, steps[reached].y) / airbands::BandStep + choice[reached];
        for (int32_t i = reached - 1; i >= 1; --i)
        {
            const int32_t climb = Climb(steps[i + 1].x, steps[i + 1].y, steps[i].x, steps[i].y);
            uint32_t narrowed =
                steps[i].set & ReachableBands(airbands::Bit(choice[i + 1]), airbands::Occupied(steps[i].x, steps[i].y),
                                              climb, margin, 1);
            if (narrowed == 0)
                narrowed = steps[i].set;
            const int32_t line = startHeight + (endHeight - startHeight) * i / reached;
            choice[i] = NearestBand(narrowed, line - airbands::AirGround(steps[i].x, steps[i].y) / airbands::BandStep);
            exitBand[i] = choice[i];
            if (!steps[i].range)
                continue;
            // A range step runs from a band the step before reaches to one from which the next choice is reached.
            const uint32_t fromBefore =
                steps[i].set & ReachableBands(steps[i - 1].set, airbands::Occupied(steps[i].x, steps[i].y),
                                              Climb(steps[i - 1].x, steps[i - 1].y, steps[i].x, steps[i].y), margin, 1);
            const uint32_t toNext =
                steps[i].set & ReachableBands(airbands::Bit(choice[i + 1]), airbands::Occupied(steps[i].x, steps[i].y),
                                              climb, margin, 1);
            if (fromBefore == 0 || toNext == 0 || (fromBefore & toNext) != 0)
                continue;
            const uint32_t run = ChooseBandRun(fromBefore, steps[i].set, toNext);
            if (run == 0)
                continue;
            const int32_t low = airbands::LowestBand(run);
            const int32_t high = airbands::HighestBand(run);
            const bool rising = (fromBefore & airbands::Bit(low)) != 0 && (toNext & airbands::Bit(high)) != 0;
            choice[i] = rising ? low : high;
            exitBand[i] = rising ? high : low;
        }
        // The present cell: a grown range becomes the run from the present band to the band the next step needs.
        int32_t exit = presentHigh >= 0 ? presentHigh : start;
        if (grown)
        {
            const int32_t climb = Climb(steps[1].x, steps[1].y, x, y);
            const uint32_t toNext = ReachableBands(airbands::Bit(choice[1]), 0, climb, 0, 1) & steps[0].set;
            const uint32_t from = airbands::Bit(start);
            if ((toNext & from) == 0)
            {
                uint32_t run = ChooseBandRun(from, steps[0].set, toNext);
                if (run == 0)
                    run = from;
                exit = (airbands::LowestBand(run) == start) ? airbands::HighestBand(run) : airbands::LowestBand(run);
            }
            else
                exit = start;
            if (m_airRoute != 0)
                SetBandRange(0, x, y, present, presentHigh, margin);
            m_airRoute = (m_airRoute & ~0xFFull) | static_cast<uint64_t>(((exit + 1) << 4) | (start + 1));
            SetBandRange(1, x, y, start, exit, margin);
        }
        // 9.5: bytes 1 and 2 written and held, the band entered by in the low and the band left by in the high half.
        const int32_t written = std::min(reached, 2);
        for (int32_t i = 1; i <= written; ++i)
        {
            m_airRoute |= static_cast<uint64_t>(((exitBand[i] + 1) << 4) | (choice[i] + 1)) << (8 * i);
            SetBandRange(1, steps[i].x, steps[i].y, choice[i], exitBand[i], margin);
        }
        return answerPlanned();
    }
}
