// Defence towers around the base: once another tower is due, the computer player orders one of its tower types in
// turn, with a hint where it should stand. The spot lies on a side of the tower rectangle around the current base,
// the four sides in turn and creeping along each; on every third tower at the first base (with the feature for more
// towers) it is where the route towards an enemy leaves the rectangle. The order machinery finds the site near it.
#include "ai/CAIPlayer.h"
#include "ai/tasks/PlatoonOrganisation.h"
#include "ai/tasks/TaskCounters.h"
#include "ai/tasks/TowerManning.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/PtInRect.h"
#include "objects/CGeneric.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t KindTower = CBuilding::KindTower;
constexpr int32_t KindWall = CBuilding::KindWall;
// The feature bit without which no tower is ordered (with one of the two tower features).
constexpr uint32_t FeatureTowerOrders = CAIPlayer::FeatureNoLostCategories;
// Tower limits: per building of other kinds, and the most.
constexpr int64_t TowerLimitMax = 12;
constexpr int64_t MoreTowersLimitMax = 30;
// After this many towers the task pauses: the base time and its growth per tower ordered so far (4800 / 2 / 3).
constexpr int32_t TowersBeforePause = 2;
constexpr int64_t PauseTicks = 4800;
// The rectangle of the current base: production buildings within this radius; the tower rectangle keeps this
// margin around it, and is widened again where the base comes closer than the minimum margin.
constexpr int32_t BaseRadius = 15;
constexpr int32_t TowerMargin = 10;
constexpr int32_t MinTowerMargin = 5;
constexpr int32_t MinHalfSide = 2;
// A side closer than this to the edge of the usable map is replaced by the opposite one.
constexpr int32_t EdgeDistance = 10;
// Every third tower type count at the first base goes onto a route.
constexpr int32_t RouteTowerPeriod = 3;
// The order: priority, hint radius, on level 0.
constexpr int32_t TowerPriority = -2;
constexpr int32_t TowerHintRadius = 8;

// Where the next tower should stand and which way it should face.
struct STowerSpot
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t direction = 0;
};

std::vector<uint32_t>& TowerCategories()
{
    static std::vector<uint32_t> categories;
    return categories;
}

// The coordinate moved by the shift, towards the higher or the lower end, kept within first..end - 1.
int32_t Shifted(int32_t value, int32_t shift, bool higher, int32_t first, int32_t end)
{
    const int32_t moved = higher ? value + shift : value - shift;
    return std::max(first, std::min(moved, end - 1));
}

// A side tower: side k % 4, moved along it by k modulo the half side, lower while k / 4 is even.
STowerSpot SideTowerSpot(const CInt4& rect, const CInt4& map, int32_t k, int32_t halfWidth, int32_t halfHeight)
{
    const int32_t side = k % 4;
    const bool higher = (k / 4) % 2 != 0;
    const int32_t midX = (rect.left + rect.right) / 2;
    const int32_t midY = (rect.top + rect.bottom) / 2;
    STowerSpot spot;
    switch (side)
    {
        case 0:
            spot = rect.top - map.top < EdgeDistance ? STowerSpot{midX, rect.bottom, 2} : STowerSpot{midX, rect.top, 0};
            break;
        case 1:
            spot = map.right - rect.right < EdgeDistance ? STowerSpot{rect.left, midY, 3}
                                                         : STowerSpot{rect.right, midY, 1};
            break;
        case 2:
            spot = map.bottom - rect.bottom < EdgeDistance ? STowerSpot{midX, rect.top, 0}
                                                           : STowerSpot{midX, rect.bottom, 2};
            break;
        default:
            spot =
                rect.left - map.left < EdgeDistance ? STowerSpot{rect.right, midY, 1} : STowerSpot{rect.left, midY, 3};
            break;
    }
    if (side % 2 == 0)
        spot.x = Shifted(spot.x, k % halfWidth, higher, map.left, map.right);
    else
        spot.y = Shifted(spot.y, k % halfHeight, higher, map.top, map.bottom);
    return spot;
}

// A route tower: where the route to the enemy of the side counter's turn first leaves the tower rectangle (every
// third path point looked at), moved along the rectangle's side. False when there is no enemy or the route never
// leaves; the side counter moves on either way.
bool RouteTowerSpot(CAIPlayer& ai, int32_t halfWidth, int32_t halfHeight, STowerSpot& spot)
{
    std::array<int32_t, CGame::MaxPlayers> enemies{};
    int32_t count = 0;
    for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
    {
        if (ai.IsRouteEnemy(i))
            enemies[static_cast<size_t>(count++)] = i;
    }
    const int32_t s = ai.m_nTowerSideCounter;
    CountUp(ai.m_nTowerSideCounter);
    if (count == 0)
        return false;
    const CAIRoute* route = ai.GetEnemyRoute(enemies[static_cast<size_t>(s % count)], 0, 0);
    const CShort3Array& path = route->path;
    int32_t at = -1;
    for (int32_t i = 0; i < path.GetSize(); i += 3)
    {
        if (!PtInRect(ai.m_rcBase, path[i].x, path[i].y))
        {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    const CShort3& p = path[at];
    int32_t direction = 0;
    if (at > 0)
    {
        const CShort3& q = path[at - 1];
        if (p.y < q.y)
            direction = 0;
        else if (p.y > q.y)
            direction = 2;
        else
            direction = p.x < q.x ? 1 : 3;
    }
    // The half sides are at least 2, so their halves at least 1.
    const int64_t step = int64_t{s} * 4 / count;
    const bool higher = (s / count) % 2 != 0;
    spot = STowerSpot{p.x, p.y, direction};
    if (direction % 2 == 0)
        spot.x = Shifted(p.x, static_cast<int32_t>(step % (halfWidth / 2)), higher, ai.m_rcMap.left, ai.m_rcMap.right);
    else
        spot.y = Shifted(p.y, static_cast<int32_t>(step % (halfHeight / 2)), higher, ai.m_rcMap.top, ai.m_rcMap.bottom);
    return true;
}

int32_t KindOf(const CGeneric* object)
{
    const auto* building = dynamic_cast<const CBuilding*>(object);
    return building != nullptr ? building->GetKind() : 0;
}

} // namespace

int32_t CAIPlayer::ChooseTowerType(int32_t counter)
{
    std::vector<uint32_t>& categories = TowerCategories();
    categories.clear();
    for (const CAIBuildingType& type : m_aBuildingTypes)
    {
        if (type.kind == KindTower)
            categories.push_back(type.category);
    }
    if (categories.empty())
        return -1;
    const auto count = static_cast<int32_t>(categories.size());
    return static_cast<int32_t>(categories[static_cast<size_t>(counter > 0 ? counter % count : 0)]);
}

void CAIPlayer::ThinkTowers()
{
    if ((m_dwFeatures & FeatureTowerOrders) == 0 || (m_dwFeatures & (FeatureTowers | FeatureMoreTowers)) == 0 ||
        m_pPlayer == nullptr)
        return;
    const bool more = (m_dwFeatures & FeatureMoreTowers) != 0;

    CPlayerUnitList*& buildings = *m_pPlayer->GetBuildings();
    PruneUnlinked(buildings);
    int64_t others = 0;
    for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize(); ++i)
    {
        const int32_t kind = KindOf((*buildings)[i]);
        others += kind != KindTower && kind != KindWall ? 1 : 0;
    }
    const int64_t limit = more ? std::min(others * 3 / 2, MoreTowersLimitMax) : std::min(others / 2, TowerLimitMax);
    if (m_nKind5Buildings > limit)
        return;

    const uint32_t now = g_nGameTick.load();
    if (m_nTowersSinceCheck >= TowersBeforePause)
    {
        const int64_t pause = PauseTicks + (int64_t{m_nTowersOrdered} * PauseTicks / 2) / 3;
        if (int64_t{now} - m_nLastTowerTick <= pause)
            return;
        m_nTowersSinceCheck = 0;
    }

    const int32_t type = ChooseTowerType(m_nTowerTypeCounter);
    if (type == -1)
        return;
    for (const CAIOrder& order : m_aOrders)
    {
        if (order.type == type)
            return;
    }
    if (m_pPlayer->CountSitesOfCategory(type) > 0)
        return;
    int32_t flags = 0;
    m_pPlayer->GetBuildState(type, flags, nullptr);
    if ((flags & CPlayer::StateLimit) != 0)
        return;

    bool crew = false;
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [&crew](CGeneric& unit) { crew = crew || aitowers::IsTowerCandidate(unit, 1); });
    if (!crew)
        return;

    CInt4 base;
    GetBaseRect(base, 1, BaseRadius, m_nCurrentSite);
    CInt4& rect = m_rcBase;
    if (rect.left == 0 && rect.right == 0)
        rect =
            CInt4(base.left - TowerMargin, base.top - TowerMargin, base.right + TowerMargin, base.bottom + TowerMargin);
    else
    {
        if (base.left - rect.left < MinTowerMargin)
            rect.left = base.left - TowerMargin;
        if (rect.right - base.right < MinTowerMargin)
            rect.right = base.right + TowerMargin;
        if (base.top - rect.top < MinTowerMargin)
            rect.top = base.top - TowerMargin;
        if (rect.bottom - base.bottom < MinTowerMargin)
            rect.bottom = base.bottom + TowerMargin;
    }
    const int32_t halfWidth = std::max((rect.right - rect.left) / 2, MinHalfSide);
    const int32_t halfHeight = std::max((rect.bottom - rect.top) / 2, MinHalfSide);

    CountUp(m_nTowerTypeCounter);
    STowerSpot spot;
    if (m_nTowerTypeCounter % RouteTowerPeriod == 0 && m_nCurrentSite == 0 && more)
    {
        if (!RouteTowerSpot(*this, halfWidth, halfHeight, spot))
            return;
    }
    else
    {
        spot = SideTowerSpot(rect, m_rcMap, m_nTowerCounter, halfWidth, halfHeight);
        CountUp(m_nTowerCounter);
    }

    CountUp(m_nTowersSinceCheck);
    CountUp(m_nTowersOrdered);
    m_nLastTowerTick = static_cast<int32_t>(now);
    AddBuildingOrder(type, TowerPriority, spot.x, spot.y, 0, TowerHintRadius, spot.direction);
}
