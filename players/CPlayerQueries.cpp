// The side's queries over its buildings, research and base, and the notices it passes on to its computer player.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/Footprints.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

#include <climits>
#include <cstdint>

namespace
{

// A building without a record gets key 0, the same value that a missing field gives, matching how
// the production groups form their keys.
int32_t ProductionKeyOf(const CGeneric& building)
{
    const CParRecord* record = building.GetTypeRecord();
    return record != nullptr ? record->GetIntOr(BuildingTypeFields::ProductionGroup, 0) : 0;
}

} // namespace

// Unlinked buildings are dropped from the list first, so the computer player and the controller do
// not meet them when they react.
void CPlayer::OnResearchAdded(int32_t researchId)
{
    PruneUnlinked(m_pBuildings);
    if (m_pAI != nullptr)
        m_pAI->OnResearchAdded(researchId);
    if (m_pController != nullptr)
        m_pController->OnResearchChanged(researchId);
}

void CPlayer::NotifyAIBuildingEvent(int32_t x, int32_t y, int32_t z, int32_t value, int32_t type, CGeneric* building)
{
    if (m_pAI != nullptr)
        m_pAI->OnBuildingEvent(x, y, z, value, type, building);
}

void CPlayer::NotifyAIPassive(CGeneric* object)
{
    if (m_pAI != nullptr)
        m_pAI->OnPassive(object);
}

void CPlayer::NotifyAIUnitProduced(int32_t typeId, CGeneric* unit)
{
    if (m_pAI != nullptr)
        m_pAI->OnUnitProduced(typeId, unit);
}

// Matches buildings by kind, or by production group when byProductionKey is nonzero. A placed
// building beats an unplaced one at any distance; distance decides only between equals. With an
// unplaced one at 3 and placed ones at 10 and 8, the one at 8 is returned. Null means no active
// building matches.
CGeneric* CPlayer::FindNearestBuilding(int32_t key, int32_t x, int32_t y, int32_t byProductionKey)
{
    PruneUnlinked(m_pBuildings);
    CGeneric* best = nullptr;
    bool bestReady = false;
    int32_t bestDistance = INT_MAX;
    for (int32_t i = 0; m_pBuildings != nullptr && i < m_pBuildings->GetSize(); ++i)
    {
        auto* building = dynamic_cast<CBuilding*>((*m_pBuildings)[i]);
        if (building == nullptr || !building->IsActive())
            continue;
        if ((byProductionKey != 0 ? ProductionKeyOf(*building) : building->GetKind()) != key)
            continue;
        const bool ready = building->IsPlaced();
        // With x at -1 there is no place to measure from: the first placed match ends the search,
        // and an unplaced one is returned only if no placed one follows.
        if (x == -1)
        {
            if (best == nullptr || (ready && !bestReady))
            {
                best = building;
                bestReady = ready;
            }
            if (ready)
                break;
            continue;
        }
        const CShort3& at = building->GetPosition();
        const int32_t distance = ApproxDistance(at.GetCellX() - x, at.GetCellY() - y);
        // The second test lets the first placed building push out an unplaced one even when it is
        // farther away.
        if (best == nullptr || (ready && !bestReady) || (ready == bestReady && distance < bestDistance))
        {
            best = building;
            bestReady = ready;
            bestDistance = distance;
        }
    }
    return best;
}

// Counts active buildings only, whether placed or not, after dropping unlinked ones from the list.
int32_t CPlayer::CountBuildingsOfKind(int32_t kind)
{
    PruneUnlinked(m_pBuildings);
    int32_t count = 0;
    for (int32_t i = 0; m_pBuildings != nullptr && i < m_pBuildings->GetSize(); ++i)
    {
        const auto* building = dynamic_cast<const CBuilding*>((*m_pBuildings)[i]);
        if (building != nullptr && building->IsActive() && building->GetKind() == kind)
            ++count;
    }
    return count;
}

// Gives 0 for a null name, a side without a game player and a name the database does not know, so
// a misspelt name looks the same as research not yet done.
int32_t CPlayer::IsResearchInvented(const char* name) const
{
    if (name == nullptr || m_pGamePlayer == nullptr)
        return 0;
    const int32_t researchId = CParamDatabase::Instance().FindResearchByName(name);
    if (researchId < 0)
        return 0;
    return m_pGamePlayer->GetResearchStore().GetCompleted().Find(researchId) >= 0 ? 1 : 0;
}

// Tells whether a map cell lies within the base radius of this side or of an allied one in the
// same world.
int32_t CPlayer::IsInBaseRadius(int32_t x, int32_t y) const
{
    // Computer sides are not bound by the radius and get 1 for every cell.
    if (m_pGamePlayer != nullptr && m_pGamePlayer->m_control == CGamePlayer::ControlComputer)
        return 1;
    // Start positions are kept relative to the world's rectangle; the cell is a map cell.
    int64_t startX = x;
    // The start begins as the asked cell itself, so while no start position has been found the
    // distance is 0 and the cell passes.
    int64_t startY = y;
    for (int32_t number = 0; number < CGamePlayer::Sides; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        const CPlayer* other = side != nullptr ? side->GetPlayer(m_worldIndex) : nullptr;
        if (other == nullptr || other->m_pWorld != m_pWorld)
            continue;
        // This side is always considered; another one only if its iff bits overlap this side's
        // alliance mask.
        if (other != this && (side->m_iff & m_wAlliance) == 0)
            continue;
        if (m_pWorld != nullptr)
        {
            const SLevelPlayer& start = m_pWorld->m_LevelInfo.m_aPlayers[number];
            if ((start.dwFlags & CLevelInfo::PlayerStartSet) != 0)
            {
                startX = int64_t{m_pWorld->m_rect.left} + start.x;
                startY = int64_t{m_pWorld->m_rect.top} + start.y;
            }
        }
        // A script may set any radius: the squares are reckoned in 64 bits.
        const int64_t dx = startX - x;
        const int64_t dy = startY - y;
        const int64_t radius = other->m_baseRadius;
        // Comparing squares avoids a root, and the edge counts as inside: offsets 6 and 8 with
        // radius 10 give 100 against 100.
        if (dx * dx + dy * dy <= radius * radius)
            return 1;
    }
    return 0;
}
