// The computer player keeps its base: it notices the buildings it lost, remembers where, puts them up again where
// the place is not too dangerous, orders more delivery buildings when its harvesters have too few, gives up
// construction sites its builders cannot reach and clears the docking cells of its delivery buildings.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/TypeCatalogues.h"
#include "ai/tasks/Workers.h"
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstdint>

namespace
{

// The loss memory: base radius, maximum radius and lifetime in ticks of a lost building's place.
constexpr int32_t LostPlaceBaseRadius = 6;
constexpr int32_t LostPlaceMaxRadius = 10;
constexpr int32_t LostPlaceLifetime = 2400;
// Building kinds that are put up again, and the kind of the buildings where harvesters deliver.
constexpr int32_t LostFirstRebuiltKind = 3;
constexpr int32_t LostLastRebuiltKind = 6;
constexpr int32_t LostDeliveryKind = 2;
// A rebuild record waits while its place remembers this many losses.
constexpr int32_t LostWaitingLosses = 4;
// Losses that make a place too dangerous near the current base and farther away; the least "near" distance.
constexpr int32_t LostDangerousNearBase = 6;
constexpr int32_t LostDangerousFarAway = 2;
constexpr int32_t LostMinNearDistance = 10;
// A construction site is given up only once it has stood this long.
constexpr int32_t LostSiteGraceTicks = 3600;
// A unit that blocks a docking cell longer than this is sent off, and again after as long.
constexpr int32_t LostDockBlockedTicks = 600;
// The cells cleared around a blocked docking cell: a square of this side from 2 cells left of and above it.
constexpr int32_t LostDockClearSide = 4;
constexpr int32_t LostDockClearOffset = 2;

CBuilding* LostAsBuilding(CGeneric* object)
{
    return dynamic_cast<CBuilding*>(object);
}

CShort3 LostCellOf(const CGeneric& object)
{
    const CShort3& at = object.GetPosition();
    return CShort3(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                   static_cast<int16_t>(at.GetLevel()));
}

// Whether a building (or construction site) stands on the cell on that level.
bool LostCellHoldsBuilding(const CShort3& cell)
{
    if (!IsCellInside(cell.x, cell.y) || cell.z < 0 || cell.z >= CCellLayers::Levels)
        return false;
    return CellOccupancy(CellLayers().cellWord[CellIndex(cell.x, cell.y)], cell.z) == aisite::OccupancyObject;
}

// The docking cell of a building: the cell and level of its dock point.
CShort3 LostDockCellOf(const CBuilding& building)
{
    CShort3 point;
    uint8_t angle = 0;
    building.GetEntrance(point, angle);
    return CShort3(static_cast<int16_t>(point.GetCellX()), static_cast<int16_t>(point.GetCellY()),
                   static_cast<int16_t>(point.GetLevel()));
}

} // namespace

void CAIPlayer::RememberLostBuilding(uint32_t category, int32_t kind, const CShort3& place, uint8_t direction)
{
    RememberPlace(place, LostPlaceBaseRadius, LostPlaceMaxRadius, LostPlaceLifetime, m_aLossMemory);
    if ((m_dwFeatures & FeatureRebuildLost) == 0 || kind < LostFirstRebuiltKind || kind > LostLastRebuiltKind ||
        FindBuildingTypeRecord(static_cast<int32_t>(category)) < 0)
        return;
    CAILostBuilding lost;
    lost.category = static_cast<int32_t>(category);
    lost.place = place;
    lost.direction = direction;
    m_aRebuildList.Add(lost);
}

void CAIPlayer::UpdateLostBuildings()
{
    for (int32_t i = 0; i < m_aBuildings.GetSize();)
    {
        CBuilding* building = LostAsBuilding(m_aBuildings[i].Get());
        // An entry a load left empty, or one that names no building, goes unread.
        if (building != nullptr && building->IsActive())
        {
            ++i;
            continue;
        }
        if (building != nullptr)
            RememberLostBuilding(aicatalogue::CategoryOf(building->GetTypeId()), building->GetKind(),
                                 LostCellOf(*building), building->GetDirection().x);
        m_aBuildings.RemoveAt(i);
    }
}

int32_t CAIPlayer::IsDangerousPlace(int32_t x, int32_t y, int32_t level)
{
    const CShort3 cell(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    const int32_t at = FindRememberedPlace(cell, m_aLossMemory);
    if (at < 0)
        return 0;
    const int32_t losses = m_aLossMemory[at].ticks.GetSize();
    int32_t baseX = m_nStartX;
    int32_t baseY = m_nStartY;
    if (m_nCurrentSite >= 0 && m_nCurrentSite < m_aBaseSites.GetSize())
    {
        baseX = m_aBaseSites[m_nCurrentSite].x;
        baseY = m_aBaseSites[m_nCurrentSite].y;
    }
    const int32_t near = std::max(m_nMaxBuildBaseRange / 2, LostMinNearDistance);
    const bool farAway = aisite::OctagonalDistance(x - baseX, y - baseY) > near;
    return losses >= (farAway ? LostDangerousFarAway : LostDangerousNearBase) ? 1 : 0;
}

void CAIPlayer::ThinkRebuild()
{
    if ((m_dwFeatures & FeatureRebuildLost) == 0)
        return;
    for (int32_t i = 0; i < m_aRebuildList.GetSize();)
    {
        const CAILostBuilding lost = m_aRebuildList[i];
        if (LostCellHoldsBuilding(lost.place))
        {
            m_aRebuildList.RemoveAt(i);
            continue;
        }
        const auto ordered = [this, &lost]
        {
            for (const CAIOrder& order : m_aOrders)
            {
                if (order.type == lost.category)
                    return true;
            }
            return false;
        };
        if (CountRememberedLosses(lost.place, m_aLossMemory) >= LostWaitingLosses || ordered() ||
            (m_pPlayer != nullptr && m_pPlayer->CountSitesOfCategory(lost.category) > 0))
        {
            ++i;
            continue;
        }
        m_aRebuildList.RemoveAt(i);
        int32_t at = FindBuildingTypeRecord(lost.category);
        if (at < 0)
        {
            CAIBuildingType fresh;
            if (MeasureBuildingType(lost.category, fresh) < 0)
                continue;
            m_aBuildingTypes.InsertSorted(fresh);
            at = FindBuildingTypeRecord(lost.category);
            if (at < 0)
                continue;
        }
        auto* templateObject = static_cast<CBuilding*>(m_aBuildingTypes[at].templateObject.Get());
        const int32_t direction = lost.direction >> 6;
        int32_t height = 0;
        if (templateObject != nullptr && IsCellInside(lost.place.x, lost.place.y) &&
            templateObject->CanPlaceAt(lost.place.x, lost.place.y, lost.place.z, direction, 1, height) != 0)
            AddBuildingOrderAt(lost.category, lost.place.x, lost.place.y, lost.place.z, direction, 0);
    }
}

void CAIPlayer::ThinkHarvesterBuildings()
{
    if ((m_dwTaskSwitches & TaskHarvesting) == 0 ||
        (m_dwFeatures & (FeatureRecordLostCategories | FeatureNoLostCategories)) == 0 || m_pPlayer == nullptr)
        return;
    const CAIUnitType* harvester = nullptr;
    for (const CAIUnitType& record : m_aUnitTypes)
    {
        if (record.unitClass == CAIUnitType::ClassHarvester)
        {
            harvester = &record;
            break;
        }
    }
    if (harvester == nullptr || harvester->producer == -1)
        return;
    const int32_t producer = harvester->producer;
    const int64_t buildings = m_pPlayer->GetGroupBuildingCount(producer);
    const int64_t perBuilding = m_pPlayer->GetMaxUnitsCountInBuilding(producer);
    if (perBuilding <= 0)
        return;
    // count / perBuilding > 1.5 x buildings, in whole numbers.
    const int64_t count = harvester->count;
    if ((buildings == 0 && count >= 1) || 2 * count > 3 * buildings * perBuilding)
        AddBuildingOrder(producer, 1, -1, -1, -1, 0, -1);
}

void CAIPlayer::ThinkAbandonSites()
{
    int32_t bx = 0;
    int32_t by = 0;
    int32_t level = 0;
    if (m_pPlayer == nullptr || GetBuildersCell(bx, by, level) == 0)
        return;
    CShort3 from;
    from.SetU(static_cast<uint16_t>(bx * 256 + 128), static_cast<uint16_t>(by * 256 + 128),
              static_cast<uint16_t>(level << 13));
    const int64_t now = CGame::GetGameTick();
    CPlayerUnitList*& sites = *m_pPlayer->GetBuildingsOfKind7();
    for (int32_t i = 0; sites != nullptr && i < sites->GetSize();)
    {
        CGeneric* object = (*sites)[i];
        if (object == nullptr || !object->IsLinked())
        {
            RemoveListElement(sites, i);
            continue;
        }
        ++i;
        CBuilding* site = LostAsBuilding(object);
        if (site == nullptr || now - site->m_nPlacedTick < LostSiteGraceTicks)
            continue;
        CShort3 cell;
        if (site->FindFreeAdjacentCell(from, 0, -1, -1, -1, -1, cell) != 0 &&
            route::IsReachable(0, 0, bx, by, level, cell.x, cell.y, cell.z) != 0)
            continue;
        CRefPtr<CGeneric> held(site);
        site->Hit(site->GetPosition(), -1, nullptr, 0);
        return;
    }
}

void CAIPlayer::ThinkDockWatch()
{
    const int32_t now = static_cast<int32_t>(CGame::GetGameTick());
    CPlayerUnitList** list = m_pPlayer != nullptr ? m_pPlayer->GetBuildings() : nullptr;
    for (int32_t i = 0; list != nullptr && *list != nullptr && i < (*list)->GetSize();)
    {
        CGeneric* object = (**list)[i];
        if (object == nullptr || !object->IsLinked())
        {
            RemoveListElement(*list, i);
            continue;
        }
        ++i;
        CBuilding* building = LostAsBuilding(object);
        if (building == nullptr || building->GetKind() != LostDeliveryKind)
            continue;
        const CShort3 dock = LostDockCellOf(*building);
        CRefPtr<CMapObject> found;
        GetMovingUnitInCell(dock.x, dock.y, dock.z, found);
        CAIWatchedCell key;
        key.cellKey = aiworkers::CellKeyOf(building);
        int32_t at = m_aWatchedCells.Find(key);
        if (found.Get() == nullptr)
        {
            if (at >= 0)
                m_aWatchedCells[at].secondObject.Reset();
            continue;
        }
        if (at < 0)
        {
            key.object.Reset(building);
            at = m_aWatchedCells.InsertSorted(key);
        }
        CAIWatchedCell& watched = m_aWatchedCells[at];
        if (watched.secondObject.Get() != found.Get())
        {
            watched.secondObject.Reset(found.Get());
            watched.tick = now;
        }
    }
    for (int32_t i = 0; i < m_aWatchedCells.GetSize();)
    {
        CAIWatchedCell& watched = m_aWatchedCells[i];
        // A record a load left without its building, or with an object that is no building, goes unread.
        CBuilding* building = LostAsBuilding(watched.object.Get());
        if (building == nullptr || !building->IsActive())
        {
            m_aWatchedCells.RemoveAt(i);
            continue;
        }
        ++i;
        if (watched.secondObject.Get() == nullptr || static_cast<int64_t>(now) - watched.tick <= LostDockBlockedTicks)
            continue;
        const CShort3 dock = LostDockCellOf(*building);
        watched.tick = now;
        ClearBuildingSite(dock.x - LostDockClearOffset, dock.y - LostDockClearOffset, dock.z, LostDockClearSide,
                          LostDockClearSide, 1);
    }
}
