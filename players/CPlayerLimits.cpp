// The side's object counts against its count limits and the room it has to order more units.
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <cstdint>

namespace
{

constexpr uint32_t BuildingClassBits = 0x10111;

bool SameCategory(int32_t typeId, int32_t key)
{
    return (typeId >> 16) == (key >> 16);
}

// Walks a list, dropping the entries of objects that are gone.
template <class Visit>
void ForEachLinked(CPlayerUnitList*& list, Visit visit)
{
    for (int32_t i = 0; list != nullptr && i < list->GetSize();)
    {
        CGeneric* object = (*list)[i];
        if (object == nullptr || !object->IsLinked())
        {
            RemoveListElement(list, i);
            continue;
        }
        visit(object);
        ++i;
    }
}

} // namespace

bool CPlayer::IsBuildingType(int32_t typeId)
{
    const CParRecord* record = typeId < 0 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
    return record != nullptr &&
           (static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)) & BuildingClassBits) == BuildingClassBits;
}

int32_t CPlayer::CountSitesOfCategory(int32_t key)
{
    int32_t count = 0;
    ForEachLinked(m_pBuildingsOfKind7, [&](CGeneric* object) {
        auto* site = dynamic_cast<CBuilding*>(object);
        auto* final = site != nullptr ? dynamic_cast<CBuilding*>(site->GetLinkedBuilding()) : nullptr;
        if (final != nullptr && SameCategory(final->GetTypeId(), key))
            ++count;
    });
    return count;
}

int32_t CPlayer::CountBuildingsOfCategory(int32_t key)
{
    int32_t count = 0;
    ForEachLinked(m_pBuildings, [&](CGeneric* building) {
        if (SameCategory(building->GetTypeId(), key))
            ++count;
    });
    return count + CountSitesOfCategory(key);
}

int32_t CPlayer::CountUnitsOfType(int32_t typeId)
{
    int32_t count = 0;
    ForEachLinked(m_pUnits, [&](CGeneric* unit) {
        if (unit->GetTypeId() == typeId)
            ++count;
    });
    return count;
}

void CPlayer::CountMaxUnitsAvailableToBuild(int32_t typeId, int32_t& count, int32_t& available, int32_t& limitLeft)
{
    count = CountUnitsOfType(typeId);
    GetBuildRoom(typeId, count, available, limitLeft);
}

void CPlayer::GetBuildRoom(int32_t typeId, int32_t count, int32_t& available, int32_t& limitLeft)
{
    available = 0;
    limitLeft = 0;
    const int32_t buildingType = FindTypeOverride(typeId, nullptr);
    if (buildingType == -1)
        return;
    // Reckoned in 64 bits: a script may set a limit or the units per building to any value.
    int64_t n = count;
    int64_t free = 0;
    const int32_t at = FindProductionGroup(buildingType, nullptr);
    const CPlayerProductionGroup* group = at >= 0 ? &m_aProductionGroups[at] : nullptr;
    if (group != nullptr)
    {
        free = std::max<int64_t>(group->Capacity() - group->unitCount, 0);
        n = group->unitCount;
    }
    int64_t left = INT32_MAX;
    const int32_t own = m_aLimits.FindExact(LimitKey(typeId));
    if (own >= 0)
        left = m_aLimits[own].limit;
    const int32_t buildingLimit = m_aLimits.FindExact(LimitKey(buildingType));
    if (buildingLimit >= 0)
    {
        const int64_t limit = m_aLimits[buildingLimit].limit;
        if (group == nullptr)
            left = std::min(left, int64_t{GetMaxUnitsCountInBuilding(buildingType)} * limit);
        else
            left = std::min(left, std::max<int64_t>(limit, group->buildingCount) * group->unitsPerBuilding);
    }
    if (left != INT32_MAX)
    {
        left = std::max<int64_t>(left - n, 0);
        free = std::min(free, left);
    }
    available = static_cast<int32_t>(std::min<int64_t>(free, INT32_MAX));
    limitLeft = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}
