// The side's searches among its buildings.
#include "objects/CBuilding.h"
#include "objects/Footprints.h"
#include "players/CPlayer.h"

#include <climits>

namespace
{

// Finds the side's nearest active, linked building of a kind by scanning a list and keeping the
// smallest approximate cell distance. The public search asks the main building list first and
// turns to the second list only when that finds nothing, so a far hit in the first beats a near
// one in the second.
CGeneric* NearestOfKind(CPlayerUnitList* list, int32_t kind, int32_t x, int32_t y)
{
    CGeneric* best = nullptr;
    int32_t bestDistance = INT_MAX;
    for (int32_t i = 0; list != nullptr && i < list->GetSize(); ++i)
    {
        auto* building = dynamic_cast<CBuilding*>((*list)[i]);
        if (building == nullptr || !building->IsLinked() || !building->IsActive() || building->GetKind() != kind)
            continue;
        const CShort3& at = building->GetPosition();
        const int32_t distance = ApproxDistance(at.GetCellX() - x, at.GetCellY() - y);
        // Strictly smaller, so the earlier building in the list wins a tie.
        if (distance < bestDistance)
        {
            best = building;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

CGeneric* CPlayer::FindNearestBuildingOfKind(int32_t kind, int32_t x, int32_t y, int32_t)
{
    CGeneric* found = NearestOfKind(m_pBuildings, kind, x, y);
    return found != nullptr ? found : NearestOfKind(m_pBuildingsOfKind7, kind, x, y);
}
