// The bases of a computer player: the rectangle a base's buildings cover, the base nearest to a cell, and the think
// task that founds a new base at a free start point once the current one is full (or passes the building work on to
// the next base when there is none).
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/MapAreas.h"
#include "players/PlayerObjectList.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{

// A base is full when more buildings of kinds 1 and 2 than the limit stand within this distance of its centre.
constexpr int32_t FullBaseDistance = 18;
// A count of exactly 20 does not make a base full, because ExpandBase acts only on a count above
// the limit.
constexpr int32_t FullBaseLimit = 20;
constexpr int32_t FullBaseLimitStep = 5;
constexpr int32_t FullBaseLimitMin = 5;
// A new base keeps more than this distance from the start point, and at least FullBaseDistance from every base.
constexpr int32_t NewBaseMinStartDistance = 36;
// Foreign buildings within this radius of a start point take it.
constexpr int32_t ForeignBuildingRadius = 18;
constexpr int32_t BuildingKindWall = 6;
constexpr uint16_t NeverComputerBits = (1u << CAIPlayer::NeverComputerA) | (1u << CAIPlayer::NeverComputerB);

int32_t BaseDistance(int32_t dx, int32_t dy)
{
    return static_cast<int32_t>(OctagonalDistance(dx, dy));
}

// Gives 0 for null and for objects that are no CBuilding, so such an object never passes a test
// for kind 1 or 2, nor does it count as a wall.
int32_t KindOfBuilding(const CGeneric* object)
{
    const auto* building = dynamic_cast<const CBuilding*>(object);
    return building != nullptr ? building->GetKind() : 0;
}

// Calls visit for every live building of the side; dead entries are dropped from the list on the way.
template <class Visit>
void ForEachLiveBuilding(CPlayer* player, Visit visit)
{
    if (player == nullptr)
        return;
    // The list pointer is held by reference and tested again on each pass, since RemoveListElement
    // gets the pointer itself and may change it.
    CPlayerUnitList*& buildings = *player->GetBuildings();
    for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize();)
    {
        CGeneric* building = (*buildings)[i];
        if (building == nullptr || !building->IsLinked())
        {
            // The index stays where it is after a removal, so that the entry moving into this slot
            // is not skipped.
            RemoveListElement(buildings, i);
            continue;
        }
        visit(*building);
        ++i;
    }
}

} // namespace

// Callback for the area scan in FindNewBaseSlot. The parameter carries the address of an int32_t
// that is only added to, so the caller must set it to zero first. Ownership is not tested here:
// the scan's player mask has to keep the side's own buildings out.
void CountForeignBuildings(const CRefArray& objects, uintptr_t param)
{
    auto* count = reinterpret_cast<int32_t*>(param);
    for (int32_t i = 0; i < objects.GetSize(); ++i)
    {
        const auto* object = dynamic_cast<const CGeneric*>(objects[i]);
        if (object != nullptr && IsA(object->GetClassId(), ClassIds::Building) &&
            KindOfBuilding(object) != BuildingKindWall)
            ++*count;
    }
}

// The rectangle starts as the single centre cell and grows over the cell positions of the
// buildings, so it contains the centre even when no building matches. Its right and bottom are the
// outermost cells themselves: centre (50, 50) with buildings at (46, 52) and (53, 49) gives left
// 46, top 49, right 53, bottom 52. A building at exactly the radius still counts. An index outside
// the site list selects the start cell.
void CAIPlayer::GetBaseRect(CInt4& rect, int32_t kinds12Only, int32_t radius, int32_t baseIndex)
{
    int32_t bx = m_nStartX;
    int32_t by = m_nStartY;
    if (baseIndex >= 0 && baseIndex < m_aBaseSites.GetSize())
    {
        bx = m_aBaseSites[baseIndex].x;
        by = m_aBaseSites[baseIndex].y;
    }
    rect = CInt4(bx, by, bx, by);
    ForEachLiveBuilding(m_pPlayer,
                        [&](CGeneric& building)
                        {
                            const int32_t kind = KindOfBuilding(&building);
                            if (kinds12Only != 0 && kind != 1 && kind != 2)
                                return;
                            const CShort3& at = building.GetPosition();
                            if (at.GetLevel() != 0)
                                return;
                            const int32_t x = at.GetCellX();
                            const int32_t y = at.GetCellY();
                            if (BaseDistance(x - bx, y - by) > radius)
                                return;
                            if (x < rect.left)
                                rect.left = x;
                            else if (x > rect.right)
                                rect.right = x;
                            if (y < rect.top)
                                rect.top = y;
                            else if (y > rect.bottom)
                                rect.bottom = y;
                        });
}

// Without any base the result is INT32_MAX with the start cell as position, so a caller that tests
// for a minimum distance passes. Of equally near bases the earlier one in the list wins.
int32_t CAIPlayer::GetNearestBase(int32_t x, int32_t y, int32_t& baseX, int32_t& baseY) const
{
    int32_t best = INT32_MAX;
    baseX = m_nStartX;
    baseY = m_nStartY;
    for (const CShort3& base : m_aBaseSites)
    {
        const int32_t distance = BaseDistance(x - base.x, y - base.y);
        if (distance < best)
        {
            best = distance;
            baseX = base.x;
            baseY = base.y;
        }
    }
    return best;
}

// Clearing both exhausted counters also brings the limit in ExpandBase back up to FullBaseLimit.
void CAIPlayer::ResetBaseSearch()
{
    for (CAIFootprintClass& footprint : m_aFootprintClasses)
    {
        footprint.ringMin = 0;
        footprint.ringMax = 10;
    }
    m_nSearchRadiusDone = 0;
    m_nSearchRadius = 10;
    m_nSearchesExhausted = 0;
    m_nSiteSearchesExhausted = 0;
    m_rcBase = CInt4(0, 0, 0, 0);
}

// Yields 0 when the current site index is invalid, which keeps ExpandBase from acting without a
// current base.
int32_t CAIPlayer::CountBaseBuildings()
{
    if (m_nCurrentSite < 0 || m_nCurrentSite >= m_aBaseSites.GetSize())
        return 0;
    const int32_t bx = m_aBaseSites[m_nCurrentSite].x;
    const int32_t by = m_aBaseSites[m_nCurrentSite].y;
    int32_t count = 0;
    ForEachLiveBuilding(m_pPlayer,
                        [&](CGeneric& building)
                        {
                            const int32_t kind = KindOfBuilding(&building);
                            const CShort3& at = building.GetPosition();
                            if ((kind == 1 || kind == 2) &&
                                BaseDistance(at.GetCellX() - bx, at.GetCellY() - by) < FullBaseDistance)
                                ++count;
                        });
    return count;
}

// Returns the free slot nearest to the player's own start cell, or -1. The outputs are written
// only when a slot is accepted, so they hold the winner's cell on return and stay untouched on
// failure.
int32_t CAIPlayer::FindNewBaseSlot(int32_t& x, int32_t& y)
{
    CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    if (world == nullptr)
        return -1;
    const CGamePlayer* own = m_pPlayer->GetGamePlayer();
    // All 16 player bits except those in the side's own m_iff and the two never-computer bits. An
    // m_iff of 0x0005 leaves 0xFFFA before the latter are removed.
    const uint16_t foreign = static_cast<uint16_t>(~((own != nullptr ? own->m_iff : 0) | NeverComputerBits) & 0xFFFFu);
    int32_t bestSlot = -1;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < SiteSlots; ++i)
    {
        const auto bit = static_cast<uint16_t>(1u << i);
        if (((m_wSitesTaken | m_wSitesBlocked) & bit) != 0)
            continue;
        const SLevelPlayer& start = world->m_LevelInfo.m_aPlayers[i];
        if ((start.dwFlags & CLevelInfo::PlayerStartSet) == 0)
            continue;
        // Start points are stored relative to the world rectangle, while base sites and buildings
        // use absolute cells.
        const int32_t px = world->m_rect.left + start.x;
        const int32_t py = world->m_rect.top + start.y;
        const CGamePlayer* other = CGame::GetPlayer(i);
        const CPlayer* side = other != nullptr ? other->GetPlayer(m_pPlayer->GetWorldIndex()) : nullptr;
        // A start point whose computer player is still in the game is left out even if no building
        // stands there.
        if (side != nullptr && side->GetAI() != nullptr && side->GetAI()->IsInGame())
            continue;
        const int32_t distance = BaseDistance(px - m_nStartX, py - m_nStartY);
        // Going on only with a strictly nearer slot keeps the lower slot on a tie and spares the
        // others the area scan and the route query below.
        if (distance <= NewBaseMinStartDistance || distance >= bestDistance)
            continue;
        int32_t baseX = 0;
        int32_t baseY = 0;
        // A distance of 18 to an existing base is rejected, 19 passes.
        if (GetNearestBase(px, py, baseX, baseY) <= FullBaseDistance)
            continue;
        int32_t buildings = 0;
        ForEachObjectInArea(world, foreign, px, py, 0, ForeignBuildingRadius, reinterpret_cast<uintptr_t>(&buildings),
                            &CountForeignBuildings);
        if (buildings != 0 || route::IsReachable(0, 0, m_nStartX, m_nStartY, 0, px, py, 0) == 0)
            continue;
        bestSlot = i;
        bestDistance = distance;
        x = px;
        y = py;
    }
    return bestSlot;
}

void CAIPlayer::ExpandBase()
{
    if ((m_dwFeatures & FeatureNewBases) == 0)
        return;
    // The smaller counter is used, so the limit drops only once both kinds of search have been
    // exhausted.
    const int32_t exhausted = std::min(m_nSearchesExhausted, m_nSiteSearchesExhausted);
    // With 0, 1, 2 and 3 exhausted searches the limit is 20, 15, 10 and 5, and it stays at 5 from
    // there on. The 64-bit product cannot overflow for a large counter.
    const int64_t limit =
        std::max<int64_t>(FullBaseLimit - int64_t{FullBaseLimitStep} * std::max(exhausted, 0), FullBaseLimitMin);
    if (CountBaseBuildings() <= limit)
        return;
    int32_t x = 0;
    int32_t y = 0;
    const int32_t slot = FindNewBaseSlot(x, y);
    if (slot >= 0)
    {
        // The third component of a base site holds the slot number, not a level.
        m_nCurrentSite =
            m_aBaseSites.Add(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(slot)));
        // Keeps FindNewBaseSlot from offering this slot again.
        m_wSitesTaken = static_cast<uint16_t>(m_wSitesTaken | (1u << slot));
    }
    else if (m_aBaseSites.GetSize() > 0)
        m_nCurrentSite = m_nCurrentSite + 1 < m_aBaseSites.GetSize() && m_nCurrentSite >= 0 ? m_nCurrentSite + 1 : 0;
    // Runs for a new base and for a hand-over alike, so the search round the now current site
    // starts from the inner rings. The hand-over wraps round: with three sites the order is 0, 1,
    // 2, 0, and a lone site follows itself.
    ResetBaseSearch();
}
