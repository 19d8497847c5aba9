// Manning of towers: each building of the computer player that has no unit in its tower gets the nearest unit of
// the side that can man one and stands on the building's level. At the start platoon members stay where they are;
// later a member of a platoon that its script does not lock is taken out of the platoon first.
#include "ai/tasks/TowerManning.h"

#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/PlatoonOrganisation.h"
#include "ai/tasks/SiteSearch.h"
#include "ai/tasks/Workers.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"

#include <climits>
#include <cstddef>
#include <vector>

namespace
{

constexpr uint16_t CommandEnter = 14;
constexpr uint16_t CommandRemoveUnitFromPlatoon = 115;
// The bit of a unit type's unit flags that lets its units man towers (the one the unit tests before it enters).
constexpr uint32_t TowerCrewTypeBit = 0x4;

// The task's working lists, emptied at the end of every run.
struct STowerWork
{
    CAIBuildingList towers;
    std::vector<CAIRef<CMoveable>> candidates;

    void Clear()
    {
        towers.SetSize(0, -1, 1);
        candidates.clear();
    }
};

STowerWork& TowerWork()
{
    static STowerWork work;
    return work;
}

} // namespace

namespace aitowers
{

bool IsTowerCandidate(CGeneric& object, int32_t takeMembers)
{
    CMoveable* unit = object.AsMoveable();
    const CParRecord* type = unit != nullptr ? unit->GetTypeRecord() : nullptr;
    if (type == nullptr ||
        (static_cast<uint32_t>(type->GetIntOr(UnitTypeFields::UnitFlags, 0)) & TowerCrewTypeBit) == 0 ||
        unit->IsTowerUnit() != 0)
        return false;
    const CAIPlatoon* platoon = unit->GetPlatoon();
    if (platoon != nullptr && (takeMembers == 0 || (platoon->GetState() & CAIPlatoon::StateLocked) != 0))
        return false;
    const CCommand* current = aiworkers::CurrentCommandOf(unit);
    return current == nullptr || current->m_nCom != CommandEnter;
}

} // namespace aitowers

void CAIPlayer::CollectTowersWithoutUnit(CAIBuildingList& towers)
{
    towers.SetSize(0, -1, 1);
    for (int32_t i = 0; i < m_aBuildings.GetSize(); ++i)
    {
        auto* building = dynamic_cast<CBuilding*>(m_aBuildings[i].Get());
        if (building != nullptr && building->IsActive() && building->HasTowerUnit() == 0)
            towers.AddObject(building);
    }
}

void CAIPlayer::ManTowers(int32_t takeMembers)
{
    if ((m_dwTaskSwitches & TaskManTowers) == 0 || m_pPlayer == nullptr)
        return;
    STowerWork& work = TowerWork();
    CollectTowersWithoutUnit(work.towers);
    if (work.towers.IsEmpty())
        return;
    aiplatoons::ForEachLiveUnit(m_pPlayer,
                                [&work, takeMembers](CGeneric& unit)
                                {
                                    if (aitowers::IsTowerCandidate(unit, takeMembers))
                                        work.candidates.emplace_back(unit.AsMoveable());
                                });
    for (int32_t t = 0; t < work.towers.GetSize() && !work.candidates.empty(); ++t)
    {
        CGeneric* tower = work.towers[t].Get();
        const size_t nearest = aiworkers::NearestOnLevel(work.candidates, tower);
        if (nearest == work.candidates.size())
            continue;
        const CAIRef<CMoveable> unit = std::move(work.candidates[nearest]);
        work.candidates.erase(work.candidates.begin() + static_cast<std::ptrdiff_t>(nearest));
        if (CAIPlatoon* platoon = unit->GetPlatoon())
        {
            auto* leave = new CCommand(CommandRemoveUnitFromPlatoon);
            leave->SetTarget(unit.Get());
            platoon->SetCommandNoQueue(leave);
            leave->Release();
        }
        aiworkers::OrderOnObject(unit.Get(), CommandEnter, tower);
    }
    work.Clear();
}
