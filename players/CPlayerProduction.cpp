// The side's choice of the building that makes a unit.
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"

CGeneric* CPlayer::GetProductionBuilding(int32_t typeId)
{
    const int32_t buildingType = FindTypeOverride(typeId, nullptr);
    if (buildingType == -1)
        return nullptr;
    const CParRecord* record = CParamDatabase::Instance().GetRecord(buildingType);
    if (record == nullptr)
        return nullptr;
    const int32_t at = m_aProductionGroups.FindExact(record->GetIntOr(BuildingTypeFields::ProductionGroup, 0));
    if (at < 0)
        return nullptr;
    const CPlayerProductionGroup& group = m_aProductionGroups[at];
    if (group.lastBuildingSerial < 0)
        return nullptr;
    for (int32_t i = 0; i < group.buildings.GetSize(); ++i)
    {
        auto* building = dynamic_cast<CBuilding*>(group.buildings[i]);
        if (building != nullptr && building->IsLinked() && building->IsOn() != 0 &&
            building->GetBuildingNo() == group.lastBuildingSerial)
            return building;
    }
    return nullptr;
}
