// The building order of a computer player: the search for its site (around the points where the side lost objects,
// along its roads, in rings around its base), the clearing of the site of the side's own units, the wait for the
// money and the placing with command 341; and the loss bookkeeping that feeds the rebuild points and gives up bases.
#include "ai/AIPlayerTimers.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/TypeCatalogues.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/CTimerTable.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace
{

// Ring radii of the site search: around a rebuild point, and of a footprint class at first and after giving up.
constexpr int32_t SiteRebuildPointRadius = 4;
// Also the outermost ring GetBuildersCell looks at around the start point, and the value a
// footprint class returns to when its ring band starts over.
constexpr int32_t SiteFirstRingMax = 10;
constexpr int32_t SiteRingGrowth = 5;
// Rings a clear-site search looks beyond its first usable site for one without the side's own units.
constexpr int32_t SiteExtraRingsForFreeSite = 4;
// Ticks a site may stay blocked by units before the order gives it up.
constexpr int32_t SiteMaxBlockedTicks = 400;
// Think speed that paces the order execution.
constexpr int32_t SiteOrderThinkSpeed = 1;
// Player command that places a construction site; unit command "move and defend".
constexpr uint16_t SiteCommandPlaceBuilding = 341;
constexpr uint16_t SiteCommandMoveAndDefend = 9;
// Unit state bit that keeps a unit on a building site unless every occupant is asked to go.
constexpr uint32_t SiteUnitKeepsSite = CMoveable::StateLeadsGroup;
// Loss bookkeeping: losses within this distance of a base count for it; the losses that abandon the current base and
// any other; the ticks a given-up start slot stays blocked.
constexpr int32_t SiteLossBaseDistance = 16;
constexpr int32_t SiteLossesToAbandonCurrent = 3;
constexpr int32_t SiteLossesToAbandonOther = 5;
// Goes into the same slot counter that held the losses, so one number serves both uses.
constexpr int32_t SiteAbandonedSlotTicks = 12000;
// Highest player number whose start point can be an enemy's; half the distance to it counts, at most this much.
constexpr int32_t SiteLastEnemyStartNumber = 12;
constexpr int32_t SiteMaxEnemyStartDistance = 32;
// Cell byte bit of cells that are not free ground on level 0; ground types from this one up are not ground.
constexpr uint8_t SiteNotFreeGroundBit = 0x8;
constexpr uint32_t SiteFirstNonGroundType = 8;

// Directions are quarter turns from 0 to 3, so 0 and 2 swap and 1 and 3 swap: 3 gives 5, and 5 & 3
// is 1.
int32_t SiteOppositeDirection(int32_t direction)
{
    return (direction + 2) & 3;
}

// A priority one above, kept within range.
int32_t SitePriorityAbove(int32_t priority)
{
    // At INT32_MAX the value stays as it is, so the new order then ties with the one that asked
    // for it instead of overflowing.
    return priority < INT32_MAX ? priority + 1 : priority;
}

// A type without a record or a price costs 0.
int32_t SitePriceOf(int32_t type)
{
    const CParRecord* record = type < 0 ? nullptr : CParamDatabase::Instance().GetRecord(type);
    return record != nullptr ? record->GetIntOr(ObjectTypeFields::Cost, 0) : 0;
}

int32_t SiteRequiredBuildingOf(int32_t type)
{
    const CParRecord* record = type < 0 ? nullptr : CParamDatabase::Instance().GetRecord(type);
    return record != nullptr ? record->GetIntOr(ObjectTypeFields::RequiredBuilding, -1) : -1;
}

// The cast is unchecked: templateObject must hold a CBuilding or nothing. SiteTemplateFits deals
// with the null case.
CBuilding* SiteTemplateOf(const CAIBuildingType& record)
{
    return static_cast<CBuilding*>(record.templateObject.Get());
}

// Whether the template's building can stand with its entrance at the cell in the direction.
bool SiteTemplateFits(const CAIBuildingType& record, int32_t x, int32_t y, int32_t level, int32_t direction,
                      int32_t relaxed)
{
    CBuilding* building = SiteTemplateOf(record);
    int32_t height = 0;
    // The order of the tests matters: CanPlaceAt is reached only with a template, a cell on the
    // map and a direction from 0 to 3. A site reset to -1 therefore fails here without asking the
    // building. The height it reports is dropped.
    return building != nullptr && IsCellInside(x, y) && direction >= 0 && direction < 4 &&
           building->CanPlaceAt(x, y, level, direction, relaxed, height) != 0;
}

// Cells off the map and levels out of range read as empty. ClearBuildingSite thus has nothing to
// clear there, and refusing such a site is left to SiteTemplateFits.
int32_t SiteOccupancyOf(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return 0;
    return static_cast<int32_t>(CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level));
}

} // namespace

// Only an object in the cell rules it out by occupancy; a cell where units stand can still count
// as free. Level 0 is judged by ground type and flag bit, the other levels by whether the level
// exists in that cell.
int32_t IsFreeGroundCell(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return 0;
    const CCellLayers& layers = CellLayers();
    const uint32_t word = layers.cellWord[CellIndex(x, y)];
    if (CellOccupancy(word, level) == aisite::OccupancyObject)
        return 0;
    if (level == 0)
        return (word & CCellLayers::CellTypeMask) < SiteFirstNonGroundType &&
                       (layers.flags[CellIndex(x, y)] & SiteNotFreeGroundBit) == 0
                   ? 1
                   : 0;
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 1 : 0;
}

// Together with m_nMaxBuildBaseRange this bounds how far the ring band of a footprint class may
// grow; the smaller of the two counts.
int32_t CAIPlayer::GetRangeLimit() const
{
    return m_pPlayer != nullptr ? m_pPlayer->m_baseRadius : 0;
}

// Returns 1 when the order is finished or cannot go on, and 0 when it has to be tried again in a
// later run. The progress is kept in the order itself: siteX of -1 means no site yet, and once it
// is set later runs skip the search and go on with clearing, waiting for money and placing.
int32_t CAIPlayer::ExecuteBuildingOrder(CAIOrder& order, int32_t& stop, int32_t& skip)
{
    stop = 0;
    skip = 0;
    if (m_pPlayer == nullptr)
        return 1;
    const int32_t orderId = order.id;
    const int32_t type = order.type;
    // Requests below may file orders and measuring may drop some: the order is found again by its id after them.
    auto current = [this, orderId]() -> CAIOrder*
    {
        for (CAIOrder& entry : m_aOrders)
        {
            if (entry.id == orderId)
                return &entry;
        }
        return nullptr;
    };
    CAIOrder* o = &order;
    if (FindBuildingTypeRecord(type) < 0)
    {
        // The type is measured before anything else because its footprint, entrance offsets and
        // template drive the steps below; a type that cannot be measured ends the order.
        CAIBuildingType fresh;
        if (MeasureBuildingType(type, fresh) < 0)
            return 1;
        m_aBuildingTypes.InsertSorted(fresh);
    }
    // Held in an optional so that the timing can end before the placing command runs; on the
    // earlier returns it ends with the function.
    std::optional<CTimerScope> timing(std::in_place, Timer_AIPlayer_ExecuteBuildingOrder);

    int32_t flags = 0;
    const int32_t canBuild = m_pPlayer->GetBuildState(type, flags, nullptr);
    if (canBuild == 0)
    {
        if ((flags & CPlayer::StateLimit) != 0)
            return 1;
        if ((flags & CPlayer::StateNoProducer) != 0)
        {
            const int32_t priority = o->priority;
            // The missing producer is ordered ahead of this building: an order of priority 5 files
            // it with 6. This order then goes on, so one that clears its site can already look for
            // it.
            if (AddBuildingOrder(SiteRequiredBuildingOf(type), SitePriorityAbove(priority), -1, -1, -1, 0, -1) == 0)
                return 1;
            if ((o = current()) == nullptr)
                return 1;
        }
    }
    const int32_t at = FindBuildingTypeRecord(type);
    if (at < 0)
        return 1;
    // This is a reference into the table, so nothing may insert into m_aBuildingTypes before its
    // last use. RecheckBuildingSites can insert, and it runs after that.
    const CAIBuildingType& category = m_aBuildingTypes[at];

    // An ordinary order looks for a site only when the building can be built now. An order that
    // clears its site also looks while money or the producer is missing, so that its units can
    // leave early, unless the price can never be met.
    const bool searching =
        o->siteX == -1 && (o->clearSite != 0 ? (flags & CPlayer::StateNeverAffordable) == 0 : canBuild != 0);
    if (searching)
    {
        aisite::ClearSearchMaps();
        CAISiteSearch search;
        search.type = type;
        search.clearSite = o->clearSite;
        search.category = &category;
        search.requiredDirection = o->requiredDirection;
        // The builders' cell is the reference point: takeSite drops every site that cannot be
        // reached from it.
        GetBuildersCell(search.refX, search.refY, search.refLevel);
        const RingVisitor visitor =
            [this, &search](int32_t x, int32_t y, int32_t level, int32_t radius, int32_t& lastRadius)
        {
            return TestBuildingSite(x, y, level, radius, lastRadius, search);
        };
        auto ring = [&](int32_t cx, int32_t cy, int32_t level, int32_t first, int32_t last)
        {
            int32_t ox = 0;
            int32_t oy = 0;
            int32_t ol = 0;
            // A clear-site search may store a site with own units on it and run out of rings
            // without the visitor ending it. The stored radius shows that such a site exists, so
            // it counts as found. The cell from RingSearch is ignored because the search record
            // holds the placing cell.
            return RingSearch(cx, cy, level, first, last, visitor, ox, oy, ol) != 0 || search.radius != -1;
        };
        bool found = false;
        if (o->hintX != -1)
        {
            // A hint is binding: the rest of the map is not tried, and an order without a site
            // near its hint ends.
            if (!ring(o->hintX, o->hintY, o->hintLevel, 0, o->hintRadius))
                return 1;
            found = true;
        }
        else if (category.footprintClass >= 0 && category.footprintClass < m_aFootprintClasses.GetSize())
        {
            // The record belongs to the footprint class, not to the order, so types of the same
            // class share its points, its segments and the ring band moved below.
            CAIFootprintClass& footprint = m_aFootprintClasses[category.footprintClass];
            // Points and segments that yield nothing in a clear-site search are not searched again.
            auto searchList = [&](CShort3Array& list, bool segments)
            {
                for (int32_t i = 0; i < list.GetSize();)
                {
                    const CShort3 entry = list[i];
                    // A road segment carries its own search radius in z, while a rebuild point
                    // uses the fixed one; both are searched on level 0.
                    if (ring(entry.x, entry.y, 0, 0, segments ? entry.z : SiteRebuildPointRadius))
                        return true;
                    if (o->clearSite != 0)
                        list.RemoveAt(i);
                    else
                        ++i;
                }
                return false;
            };
            found = searchList(footprint.rebuildPoints, false) || searchList(footprint.roadSegments, true);
            if (!found && m_nCurrentSite >= 0 && m_nCurrentSite < m_aBaseSites.GetSize())
            {
                const CShort3 base = m_aBaseSites[m_nCurrentSite];
                // Only the current band is searched, because the rings inside it were covered by
                // earlier runs.
                found = ring(base.x, base.y, 0, footprint.ringMin, footprint.ringMax);
            }
            if (!found)
            {
                // The next run may pick a site on which own units stand. For a road-side building,
                // a road order already on the list is awaited first, and the band stays as it is.
                o->clearSite = 1;
                if (category.roadSide != 0)
                {
                    for (const CAIOrder& entry : m_aOrders)
                    {
                        if (entry.kind == CAIOrder::KindRoad)
                            return 0;
                    }
                }
                // A saved ring may hold any value: the next ones stay within range.
                const int32_t oldMax = footprint.ringMax;
                footprint.ringMin = oldMax < INT32_MAX ? oldMax + 1 : oldMax;
                // With a limit of 18, the band 0 to 10 is followed by 11 to 15 and 16 to 20. As 20
                // is not below 18, the next failure returns to 0 to 10 and counts one exhausted
                // search. The outer ring may thus pass the limit by up to four.
                if (oldMax < std::min(m_nMaxBuildBaseRange, GetRangeLimit()))
                    footprint.ringMax = oldMax <= INT32_MAX - SiteRingGrowth ? oldMax + SiteRingGrowth : INT32_MAX;
                else
                {
                    footprint.ringMin = 0;
                    footprint.ringMax = SiteFirstRingMax;
                    ++m_nSiteSearchesExhausted;
                }
                if (category.roadSide != 0)
                    AddRoadOrder(SitePriorityAbove(o->priority));
                return 0;
            }
        }
        // Reached without a site when the type has neither a hint nor a valid footprint class; the
        // order stays on the list.
        if (!found)
            return 0;
        // The stored cell is the placing cell, not the top-left corner; the clearing below
        // converts it back.
        o->siteX = search.x;
        o->siteY = search.y;
        o->siteLevel = search.level;
        o->siteDirection = search.direction;
    }
    if (o->siteX == -1)
    {
        // No search was made in this run. The two results tell the caller whether money is short
        // now or the price is out of reach for good.
        stop = (flags & CPlayer::StateMoney) != 0 && canBuild == 0 ? 1 : 0;
        skip = (flags & CPlayer::StateNeverAffordable) != 0 && canBuild == 0 ? 1 : 0;
        return 0;
    }

    auto waitForMoney = [&]
    {
        stop = (flags & CPlayer::StateMoney) != 0 ? 1 : 0;
        skip = (flags & CPlayer::StateNeverAffordable) != 0 ? 1 : 0;
        return 0;
    };
    if (o->clearSite != 0)
    {
        // Clearing begins before the full price is there, but not too early: for a price of 900
        // the units stay until the money is above 600.
        if (canBuild == 0 &&
            ((flags & CPlayer::StateNeverAffordable) != 0 || m_pPlayer->GetWholeMoney() <= SitePriceOf(type) * 2 / 3))
            return waitForMoney();
        const int32_t d = o->siteDirection & 3;
        const bool across = d == 1 || d == 3;
        // Directions 1 and 3 turn the footprint: a building 3 wide and 2 deep covers 2 by 3 cells.
        const int32_t width = across ? category.depth : category.width;
        const int32_t depth = across ? category.width : category.depth;
        // This undoes the offset takeSite added, giving the corner from which the footprint is
        // walked.
        const int32_t left = o->siteX - category.directions[d].placeDx;
        const int32_t top = o->siteY - category.directions[d].placeDy;
        if (ClearBuildingSite(left, top, o->siteLevel, width, depth, 0) == 0)
        {
            // Time is counted in ticks, not runs: at a pace of 20 and starting from 0, the 21st
            // blocked run is the first above 400. The count also grows while the building cannot
            // be built, but the site is given up only once it can.
            o->waited += m_anThinkSpeed[SiteOrderThinkSpeed];
            if (canBuild == 0 || o->waited <= SiteMaxBlockedTicks)
                return 0;
            if (o->dropWhenBlocked != 0)
                return 1;
            o->waited = 0;
            // The next search is an ordinary one again and goes back to clearing only if it finds
            // nothing.
            o->clearSite = 0;
            o->siteX = -1;
            o->siteY = -1;
            o->siteLevel = -1;
            return 0;
        }
    }
    if (canBuild == 0)
        return waitForMoney();
    // The site may have been chosen many runs ago and under the relaxed test, so it is tested
    // strictly just before placing. If it fails, only the site is dropped and the order searches
    // again.
    if (!SiteTemplateFits(category, o->siteX, o->siteY, o->siteLevel, o->siteDirection, 0))
    {
        o->siteX = -1;
        o->siteY = -1;
        o->siteLevel = -1;
        return 0;
    }
    timing.reset();
    auto* command = new CCommand(SiteCommandPlaceBuilding);
    // Cells travel as bytes, so coordinates have to lie between 0 and 255. The object field of
    // this command carries the building type.
    command->m_pos1 =
        CByte3(static_cast<uint8_t>(o->siteX), static_cast<uint8_t>(o->siteY), static_cast<uint8_t>(o->siteLevel));
    command->m_pos2.x = static_cast<uint8_t>(o->siteDirection);
    command->m_dwObjID = type;
    m_pPlayer->SetPlayerCommand1(command);
    // Other orders may have picked cells that this building takes. This order is left out by its
    // id, since it is done.
    RecheckBuildingSites(orderId);
    command->Release();
    return 1;
}

// The visitor of the ring search: 1 ends the search, and lowering maxRadius shortens it. For
// ordinary buildings the visited cell is the top-left corner of the footprint; for road-side
// buildings it is the road cell they stand beside.
int32_t CAIPlayer::TestBuildingSite(int32_t x, int32_t y, int32_t level, int32_t radius, int32_t& maxRadius,
                                    CAISiteSearch& search)
{
    if (search.category == nullptr)
        return 0;
    const CAIBuildingType& category = *search.category;
    // A site that passes the rest of the tests is stored by the rule of the search; true ends the search.
    auto takeSite = [&](int32_t left, int32_t top, int32_t direction, uint32_t ownUnits)
    {
        const int32_t ex = left + category.directions[direction].placeDx;
        const int32_t ey = top + category.directions[direction].placeDy;
        if (!SiteTemplateFits(category, ex, ey, level, direction, search.clearSite) ||
            route::IsReachable(0, 1, search.refX, search.refY, search.refLevel, ex, ey, level) == 0 ||
            IsNearEnemyStart(ex, ey, level) != 0 || IsDangerousPlace(ex, ey, level) != 0)
            return false;
        // An ordinary search takes the first site that passes. A clear-site search keeps the first
        // one with own units as a fallback and replaces it only by one without them. A fallback
        // found in ring 3 lets the search run to ring 7 at most; a free site in ring 6 then wins
        // and ends it.
        if (search.clearSite == 0 || search.radius == -1 || ownUnits == 0)
        {
            search.radius = radius;
            search.x = ex;
            search.y = ey;
            search.level = level;
            search.direction = direction;
            search.ownUnits = ownUnits;
            if (radius < INT32_MAX - SiteExtraRingsForFreeSite)
                maxRadius = std::min(maxRadius, radius + SiteExtraRingsForFreeSite);
        }
        return search.clearSite == 0 || ownUnits == 0;
    };
    const int32_t baseX =
        m_nCurrentSite >= 0 && m_nCurrentSite < m_aBaseSites.GetSize() ? m_aBaseSites[m_nCurrentSite].x : m_nStartX;
    const int32_t baseY =
        m_nCurrentSite >= 0 && m_nCurrentSite < m_aBaseSites.GetSize() ? m_aBaseSites[m_nCurrentSite].y : m_nStartY;
    if (category.roadSide == 0)
    {
        int32_t directions[2] = {search.requiredDirection, -1};
        if (search.requiredDirection < 0)
        {
            // The two candidates face the base. With the base at (50,50), cell (60,40) gives 2,
            // downwards, and 3, to the left. The tick's lowest bit decides which is tried first,
            // so that neither is favoured throughout.
            const int32_t vertical = y > baseY ? 0 : 2;
            const int32_t horizontal = x > baseX ? 3 : 1;
            const bool evenTick = (g_nGameTick.load() & 1) == 0;
            directions[0] = evenTick ? vertical : horizontal;
            directions[1] = evenTick ? horizontal : vertical;
        }
        for (const int32_t direction : directions)
        {
            if (direction < 0 || direction > 3)
                continue;
            uint32_t ownUnits = 0;
            if (TestPlacementArea(x, y, level, category.width, category.depth, 0xF, -1, search.clearSite, 1,
                                  ownUnits) != 0 &&
                takeSite(x, y, direction, ownUnits))
                return 1;
        }
        return 0;
    }
    // Road-side buildings stand beside a road cell, facing it.
    if (level != 0 || !IsCellInside(x, y) ||
        (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) != aisite::RoadCellType)
        return 0;
    const int32_t w = category.width;
    const int32_t dp = category.depth;
    for (int32_t side = 0; side < 4; ++side)
    {
        const int32_t nx = x + aisite::DirectionDx[side];
        const int32_t ny = y + aisite::DirectionDy[side];
        if (!IsCellInside(nx, ny))
            continue;
        const uint32_t word = CellLayers().cellWord[CellIndex(nx, ny)];
        const uint32_t ground = word & CCellLayers::CellTypeMask;
        const uint32_t occupancy = CellOccupancy(word, 0);
        // A clear-site search tolerates units on the neighbouring cell, an ordinary one wants it
        // empty.
        if ((ground != 0 && ground != 2 && ground != 7) ||
            (search.clearSite != 0 ? occupancy == aisite::OccupancyObject : occupancy != 0))
            continue;
        // Top-left, size and direction of the building on that side of the road cell.
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = w;
        int32_t depth = dp;
        int32_t direction = 0;
        // One end of the building's front touches the road cell. For a road cell (20,20) and a
        // building 3 wide and 2 deep, side 0 covers x 20 to 22 and y 18 to 19, while side 1 is
        // turned and covers x 21 to 22 and y 20 to 22.
        switch (side)
        {
            case 0:
                left = x;
                top = y - dp;
                direction = 2;
                break;
            case 1:
                left = x + 1;
                top = y;
                width = dp;
                depth = w;
                direction = 3;
                break;
            case 2:
                left = x - w + 1;
                top = y + 1;
                direction = 0;
                break;
            default:
                left = x - dp;
                top = y - w + 1;
                width = dp;
                depth = w;
                direction = 1;
                break;
        }
        // Without the feature, the bit of the side opposite the building's direction is left out:
        // direction 2 clears bit 0 and gives 0xE.
        const uint32_t sides =
            (m_dwFeatures & FeaturePlacementOption) != 0 ? 0xFu : 0xFu & ~(1u << SiteOppositeDirection(direction));
        uint32_t ownUnits = 0;
        if (TestPlacementArea(left, top, 0, width, depth, sides, direction, search.clearSite, 1, ownUnits) != 0 &&
            takeSite(left, top, direction, ownUnits))
            return 1;
    }
    return 0;
}

void CAIPlayer::RecheckBuildingSites(int32_t orderId)
{
    for (int32_t i = 0; i < m_aOrders.GetSize(); ++i)
    {
        const CAIOrder& entry = m_aOrders[i];
        if (entry.kind != CAIOrder::KindBuilding || entry.id == orderId || entry.siteX == -1)
            continue;
        // Copied before measuring, because measuring can remove orders and leave the entry
        // reference stale; the order is fetched again by index afterwards.
        const int32_t type = entry.type;
        if (FindBuildingTypeRecord(type) < 0)
        {
            CAIBuildingType fresh;
            if (MeasureBuildingType(type, fresh) < 0)
            {
                // The orders of that category are gone: look at the list again from its start.
                i = -1;
                continue;
            }
            m_aBuildingTypes.InsertSorted(fresh);
        }
        const CAIBuildingType& category = m_aBuildingTypes[FindBuildingTypeRecord(type)];
        CAIOrder& order = m_aOrders[i];
        // The template is tested with the same relaxed setting as in a clear-site search. A site
        // that fails is only forgotten, and the order looks for a new one when it is next carried
        // out.
        if (SiteOccupancyOf(order.siteX, order.siteY, order.siteLevel) ==
                static_cast<int32_t>(aisite::OccupancyObject) ||
            !SiteTemplateFits(category, order.siteX, order.siteY, order.siteLevel, order.siteDirection, 1))
        {
            order.siteX = -1;
            order.siteY = -1;
            order.siteLevel = -1;
            order.siteDirection = -1;
        }
    }
}

// Returns 1 only if the whole footprint was empty on this pass. Units that are told to leave still
// make it return 0, so the caller has to ask again in a later run.
int32_t CAIPlayer::ClearBuildingSite(int32_t left, int32_t top, int32_t level, int32_t width, int32_t depth,
                                     int32_t allOccupants)
{
    const CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    const uint16_t ownIff = m_pPlayer != nullptr ? m_pPlayer->GetIff() : 0;
    bool clear = true;
    for (int32_t r = 0; r < depth; ++r)
    {
        for (int32_t c = 0; c < width; ++c)
        {
            const int32_t x = left + c;
            const int32_t y = top + r;
            const int32_t code = SiteOccupancyOf(x, y, level);
            if (code == 0)
                continue;
            // Set before the occupant is examined: objects, other sides' units and units that keep
            // their place block the site too, though none of them is sent away.
            clear = false;
            if (allOccupants == 0 && code != static_cast<int32_t>(aisite::OccupancyUnits))
                continue;
            CRefPtr<CMapObject> found;
            GetMovingUnitInCell(x, y, level, found);
            if (found.Get() == nullptr || !IsA(found->GetClassId(), ClassIds::Moveable))
                continue;
            auto* unit = static_cast<CMoveable*>(found.Get());
            CPlayer* owner = unit->GetPlayer();
            if (owner == nullptr || m_pPlayer == nullptr || owner->GetIff() != ownIff ||
                ((unit->m_dwUnitState & SiteUnitKeepsSite) != 0 && allOccupants == 0))
                continue;
            // Twice the footprint away, towards the nearer edge; kept on the world's map.
            int32_t tx = c > width / 2 ? x + 2 * width : x - 2 * width;
            // With a depth of 3, rows 0 and 1 go up by 6 cells and row 2 goes down by 6; columns
            // do the same with the width.
            int32_t ty = r > depth / 2 ? y + 2 * depth : y - 2 * depth;
            if (world != nullptr)
            {
                // The right and bottom edges lie just outside the map, hence the minus one. The
                // inner max keeps the upper bound from falling below the lower one, which
                // std::clamp requires.
                tx = std::clamp(tx, world->m_rect.left, std::max(world->m_rect.left, world->m_rect.right - 1));
                ty = std::clamp(ty, world->m_rect.top, std::max(world->m_rect.top, world->m_rect.bottom - 1));
            }
            auto* command = new CCommand(SiteCommandMoveAndDefend);
            command->m_pos1 = CByte3(static_cast<uint8_t>(tx), static_cast<uint8_t>(ty), static_cast<uint8_t>(level));
            unit->SetCommand(command);
            command->Release();
        }
    }
    return clear ? 1 : 0;
}

// Fills in a cell in every case. The result is 1 when it is that of a builder on level 0, from the
// builders' platoon first and then from the unit list, and 0 when it comes from the start point.
int32_t CAIPlayer::GetBuildersCell(int32_t& x, int32_t& y, int32_t& level)
{
    auto onGround = [&](const CGeneric* unit)
    {
        if (unit == nullptr || !unit->IsLinked() || unit->GetPosition().GetLevel() != 0)
            return false;
        x = unit->GetPosition().GetCellX();
        y = unit->GetPosition().GetCellY();
        level = 0;
        return true;
    };
    if (m_pBuildersPlatoon)
    {
        for (const CPlatoonMember& entry : m_pBuildersPlatoon->GetMembers())
        {
            if (onGround(entry.member))
                return 1;
        }
    }
    if (m_pPlayer != nullptr)
    {
        CPlayerUnitList*& builders = *m_pPlayer->GetBuilderUnits();
        for (int32_t i = 0; builders != nullptr && i < builders->GetSize();)
        {
            const CGeneric* unit = (*builders)[i];
            if (unit == nullptr || !unit->IsLinked())
            {
                // The index stays, since the next entry moves into this place. The variable refers
                // to the player's own list pointer, which the loop tests again at each step.
                RemoveListElement(builders, i);
                continue;
            }
            if (onGround(unit))
                return 1;
            ++i;
        }
    }
    // The start cell itself is the last resort if no free ground cell lies within the rings around
    // it.
    x = m_nStartX;
    y = m_nStartY;
    level = 0;
    int32_t ox = 0;
    int32_t oy = 0;
    int32_t ol = 0;
    if (RingSearch(
            m_nStartX, m_nStartY, 0, 0, SiteFirstRingMax,
            [](int32_t cx, int32_t cy, int32_t cl, int32_t, int32_t&) { return IsFreeGroundCell(cx, cy, cl); }, ox, oy,
            ol) != 0)
    {
        x = ox;
        y = oy;
        level = ol;
    }
    return 0;
}

int32_t CAIPlayer::IsNearEnemyStart(int32_t x, int32_t y, int32_t level)
{
    (void)level;
    const CGamePlayer* own = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    const CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    if (own == nullptr || world == nullptr)
        return 0;
    const bool haveBase = m_nCurrentSite >= 0 && m_nCurrentSite < m_aBaseSites.GetSize();
    const int32_t baseX = haveBase ? m_aBaseSites[m_nCurrentSite].x : m_nStartX;
    const int32_t baseY = haveBase ? m_aBaseSites[m_nCurrentSite].y : m_nStartY;
    for (int32_t number = 0; number <= SiteLastEnemyStartNumber; ++number)
    {
        if ((own->m_enemy & (1u << number)) == 0)
            continue;
        const CGamePlayer* enemy = CGame::GetPlayer(number);
        const CPlayer* side = enemy != nullptr ? enemy->GetPlayer(m_pPlayer->GetWorldIndex()) : nullptr;
        // An enemy counts only if it has a side in this same world.
        if (side == nullptr || side->GetWorld() != world)
            continue;
        int32_t sx = 0;
        int32_t sy = 0;
        GetPlayerPosition(number, sx, sy);
        const int32_t near = aisite::OctagonalDistance(x - sx, y - sy);
        // The barred zone grows with the distance of the own base: 50 cells away bars cells closer
        // than 25, and 100 cells away is capped at 32. A base right on the enemy's start bars
        // nothing.
        const int32_t half = std::min(aisite::OctagonalDistance(baseX - sx, baseY - sy) / 2, SiteMaxEnemyStartDistance);
        if (near < half)
            return 1;
    }
    return 0;
}

// A loss has two effects: its cell becomes a place to rebuild at, and it counts against the nearby
// base, which is given up after enough losses.
void CAIPlayer::RecordLossPoint(CGeneric* object)
{
    if (object == nullptr)
        return;
    const CShort3& position = object->GetPosition();
    const CShort3 cell(static_cast<int16_t>(position.GetCellX()), static_cast<int16_t>(position.GetCellY()),
                       static_cast<int16_t>(position.GetLevel()));
    // Each class gets its own copy, because a clear-site search removes points that yield nothing
    // for its class alone. Repeated losses in one cell are added again.
    for (CAIFootprintClass& footprint : m_aFootprintClasses)
        footprint.rebuildPoints.Add(cell);
    // The first base never counts.
    int32_t base = -1;
    for (int32_t i = 1; i < m_aBaseSites.GetSize() && base < 0; ++i)
    {
        // The first base in list order within reach gets the loss, even if a later one is nearer.
        if (aisite::OctagonalDistance(cell.x - m_aBaseSites[i].x, cell.y - m_aBaseSites[i].y) < SiteLossBaseDistance)
            base = i;
    }
    // The slot is looked up while the base is still in the list; removing the base shifts list
    // indices, but counters and masks go by slot.
    const int32_t slot = base >= 0 ? GetBaseSlot(base) : -1;
    if (slot < 0 || slot >= m_anSiteCounter.GetSize())
        return;
    const int32_t losses = ++m_anSiteCounter[slot];
    if (losses < (base == m_nCurrentSite ? SiteLossesToAbandonCurrent : SiteLossesToAbandonOther))
        return;
    m_anSiteCounter[slot] = SiteAbandonedSlotTicks;
    // The slot changes from taken to blocked in one step. The masks have 16 bits, so only slots 0
    // to 15 can be marked.
    m_wSitesBlocked = static_cast<uint16_t>(m_wSitesBlocked | (1u << slot));
    m_wSitesTaken = static_cast<uint16_t>(m_wSitesTaken & ~(1u << slot));
    m_aBaseSites.RemoveAt(base);
    if (base < m_nCurrentSite)
    {
        // Keeps the index on the same base after the removal: with base 1 gone, current base 3 is
        // now entry 2.
        --m_nCurrentSite;
        return;
    }
    if (base != m_nCurrentSite)
        return;
    // The index now names the base that followed the lost one; if the lost one was last, the first
    // base takes over.
    if (m_nCurrentSite >= m_aBaseSites.GetSize())
        m_nCurrentSite = 0;
    // The bands and search counters described the area around the lost base, so they start over
    // for the new one.
    for (CAIFootprintClass& footprint : m_aFootprintClasses)
    {
        footprint.ringMin = 0;
        footprint.ringMax = SiteFirstRingMax;
    }
    m_nSearchRadiusDone = 0;
    m_nSearchRadius = 10;
    m_nSearchesExhausted = 0;
    m_nSiteSearchesExhausted = 0;
    m_rcBase = CInt4();
}
