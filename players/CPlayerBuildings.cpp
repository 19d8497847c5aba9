// The side's buildings: its building and site lists and per-type counts.
#include "ai/CAIPlayer.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

#include <algorithm>

namespace
{

// Keeps the side's object lists, production groups and two tallies per type in step with buildings
// as they come and go. Creation and destruction change the list and the group first, then tell the
// AI, the mission script unless the change is silent, and the controller, so those listeners meet
// lists that are already up to date. The lists are created on first use and take a reference on
// what they hold. The counting calls are separate from the list calls, so a caller has to make
// both.
void AddToList(CPlayerUnitList*& list, CGeneric* object)
{
    if (object == nullptr)
        return;
    if (list == nullptr)
        list = new CPlayerUnitList();
    object->AddRef();
    list->Add(object);
}

void RemoveFromList(CPlayerUnitList*& list, CGeneric* object)
{
    // Only the first match is taken out, so an object added twice stays listed once.
    for (int32_t i = 0; list != nullptr && i < list->GetSize(); ++i)
    {
        if ((*list)[i] == object)
        {
            RemoveListElement(list, i);
            return;
        }
    }
}

void Adjust(std::map<int32_t, int32_t>& counts, int32_t typeId, int32_t delta)
{
    // A type not met before starts at 0 here. An entry that falls to 0 or below is erased, so an
    // extra decrement on a missing type makes -1 for a moment and then reads as 0 again.
    const int32_t value = (counts[typeId] += delta);
    if (value <= 0)
        counts.erase(typeId);
}

int32_t CountOf(const std::map<int32_t, int32_t>& counts, int32_t typeId)
{
    const auto found = counts.find(typeId);
    return found != counts.end() ? found->second : 0;
}

} // namespace

void CPlayer::OnBuildingCreated(CGeneric* building, int32_t value, int32_t silent)
{
    if (building == nullptr)
        return;
    AddToList(m_pBuildings, building);
    m_aProductionGroups[CreateProductionGroup(building->GetTypeId(), nullptr)].AddBuilding(building);
    if (m_pAI != nullptr)
        m_pAI->OnBuildingCreated(building, value, silent);
    if (silent == 0)
    {
        if (CAIW* host = MissionHost())
            host->NBC(building);
    }
    if (m_pController != nullptr)
        m_pController->OnUnitListChanged(building);
}

void CPlayer::OnBuildingDestroyed(CGeneric* building, int32_t value, int32_t silent)
{
    if (building == nullptr)
        return;
    // Held while its units find other buildings.
    building->AddRef();
    RemoveFromList(m_pBuildings, building);
    // The lookup gives a negative index when there is no group for this type, and then only the
    // list changes.
    const int32_t at = FindProductionGroup(building->GetTypeId(), nullptr);
    if (at >= 0)
        m_aProductionGroups[at].RemoveBuilding(building);
    if (m_pAI != nullptr)
        m_pAI->OnBuildingDestroyed(building, value, silent);
    if (silent == 0)
    {
        if (CAIW* host = MissionHost())
            host->NBD(building);
    }
    if (m_pController != nullptr)
        m_pController->OnUnitListChanged(building);
    // Released last, because the AI, the script and the controller are still handed the object
    // above.
    building->Release();
}

void CPlayer::AddBuildingOfKind7(CGeneric* building)
{
    if (building == nullptr)
        return;
    AddToList(m_pBuildingsOfKind7, building);
    if (m_pController != nullptr)
        m_pController->OnBuildingAdded(building);
}

void CPlayer::RemoveBuildingOfKind7(CGeneric* building)
{
    PruneUnlinked(m_pBuildingsOfKind7);
    RemoveFromList(m_pBuildingsOfKind7, building);
}

void CPlayer::AddFoundation(CGeneric* foundation)
{
    AddToList(m_pFoundations, foundation);
}

void CPlayer::RemoveFoundation(CGeneric* foundation, int32_t notify)
{
    RemoveFromList(m_pFoundations, foundation);
    if (notify == 0)
        return;
    // Counted for a side without an AI too; only the notice depends on one.
    ++m_unfinishedFoundations;
    if (m_pAI != nullptr)
        m_pAI->OnFoundationRemoved(foundation);
}

void CPlayer::CountBuilding(int32_t typeId)
{
    Adjust(m_buildingCounts, typeId, 1);
    // Limits go by LimitKey, so building types with the same upper 16 bits share one limit count,
    // while the tally above stays per exact type.
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    if (at >= 0)
        ++m_aLimits[at].count;
}

void CPlayer::UncountBuilding(int32_t typeId)
{
    Adjust(m_buildingCounts, typeId, -1);
    const int32_t at = m_aLimits.FindExact(LimitKey(typeId));
    // Stops at 0, so a surplus removal cannot open extra room under the limit.
    if (at >= 0 && m_aLimits[at].count > 0)
        --m_aLimits[at].count;
}

int32_t CPlayer::GetBuildingCount(int32_t typeId) const
{
    return CountOf(m_buildingCounts, typeId);
}

void CPlayer::CountInProduction(int32_t typeId)
{
    Adjust(m_productionCounts, typeId, 1);
}

void CPlayer::UncountInProduction(int32_t typeId)
{
    Adjust(m_productionCounts, typeId, -1);
}

int32_t CPlayer::GetInProductionCount(int32_t typeId) const
{
    return CountOf(m_productionCounts, typeId);
}
