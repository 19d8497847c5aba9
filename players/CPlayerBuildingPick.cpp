// The side's pick among its buildings of a kind, which spreads the callers over them in turn.
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/MapAreas.h"
#include "players/PlayerObjectList.h"

#include <cstdint>
#include <vector>

namespace
{

bool IsAliveOfKind(const CGeneric* object, int32_t kind, CBuilding*& building)
{
    building = dynamic_cast<CBuilding*>(const_cast<CGeneric*>(object));
    return building != nullptr && building->IsActive() && building->GetKind() == kind;
}

int64_t CellDistance(const CBuilding& building, int32_t x, int32_t y)
{
    const CShort3& at = building.GetPosition();
    return OctagonalDistance(int64_t{at.GetCellX()} - x, int64_t{at.GetCellY()} - y);
}

} // namespace

CGeneric* CPlayer::PickBuildingOfKind(int32_t kind, int32_t x, int32_t y)
{
    PruneUnlinked(m_pBuildings);
    // Emptied before each pick and after it; the buildings are held by the side's list meanwhile.
    static std::vector<CBuilding*> candidates;
    candidates.clear();
    const int32_t count = m_pBuildings != nullptr ? m_pBuildings->GetSize() : 0;
    CBuilding* building = nullptr;
    if (x == -1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (IsAliveOfKind((*m_pBuildings)[i], kind, building))
                candidates.push_back(building);
        }
    }
    else
    {
        CBuilding* first = nullptr;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!IsAliveOfKind((*m_pBuildings)[i], kind, building))
                continue;
            if (first == nullptr)
                first = building;
            if (building->IsOn() != 0)
            {
                first = building;
                break;
            }
        }
        if (first == nullptr)
            return nullptr;
        const int64_t distance = CellDistance(*first, x, y);
        const int64_t limit = distance + distance / 2;
        const bool onlySwitchedOn = first->IsOn() != 0;
        candidates.push_back(first);
        for (int32_t i = 0; i < count; ++i)
        {
            if (!IsAliveOfKind((*m_pBuildings)[i], kind, building) || building == first)
                continue;
            if ((onlySwitchedOn && building->IsOn() == 0) || CellDistance(*building, x, y) > limit)
                continue;
            candidates.push_back(building);
        }
    }
    if (candidates.empty())
        return nullptr;
    // The counter is saved with the side; it only grows (wrapping as the saved word does).
    const auto number = static_cast<uint32_t>(m_pickCounter) % static_cast<uint32_t>(candidates.size());
    m_pickCounter = static_cast<int32_t>(static_cast<uint32_t>(m_pickCounter) + 1);
    CBuilding* picked = candidates[number];
    picked->AddRef();
    candidates.clear();
    return picked;
}
