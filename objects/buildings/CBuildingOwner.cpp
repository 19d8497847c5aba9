// A building's place among its player's buildings: registration, change of owner and leaving the map.
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"

CBuilding* CBuilding::FinalBuilding()
{
    CBuilding* building = this;
    // Chained sites end at a building that is no site; a damaged save cannot make the walk endless.
    for (int32_t depth = 0; depth < MaxHolderDepth && building != nullptr && building->m_nKind == KindSite; ++depth)
        building = dynamic_cast<CBuilding*>(building->m_pLinked);
    return building != nullptr && building->m_nKind != KindSite ? building : nullptr;
}

void CBuilding::RegisterWithPlayer(int32_t notify)
{
    if (m_nKind == KindSite || GetOwner() == nullptr)
        return;
    if (m_nBuildingNo == -1)
        m_nBuildingNo = GetOwner()->NextBuildingSerial();
    GetOwner()->OnBuildingCreated(this, 0, notify == 0 ? 1 : 0);
}

void CBuilding::LeavePlayer(CPlayer* player, int32_t notify)
{
    if (player == nullptr)
        return;
    if (m_nKind == KindSite)
        player->RemoveBuildingOfKind7(this);
    else
    {
        m_nBuildingNo = -1;
        player->OnBuildingDestroyed(this, 0, notify == 0 ? 1 : 0);
    }
    // A site counts its final building while that one is not on the map yet.
    if (m_nKind == KindSite)
    {
        CBuilding* final = FinalBuilding();
        if (final != nullptr && !final->IsPlaced())
            player->UncountBuilding(final->GetTypeId());
    }
    else if (m_bCounted != 0)
    {
        player->UncountBuilding(m_nTypeId);
        m_bCounted = 0;
    }
    if (m_nUpdateId != NoUpdate)
    {
        player->AbortUpdate(m_nUpdateId);
        m_nUpdateId = NoUpdate;
    }
}

void CBuilding::CountAt(CPlayer* player)
{
    if (player == nullptr)
        return;
    if (m_nKind != KindSite)
    {
        player->CountBuilding(m_nTypeId);
        m_bCounted = 1;
        return;
    }
    CBuilding* final = FinalBuilding();
    if (final != nullptr && !final->IsPlaced())
        player->CountBuilding(final->GetTypeId());
}

void CBuilding::ChangeOwner(CPlayer* player)
{
    ChangeOwner(player, 0);
}

void CBuilding::ChangeOwner(CPlayer* player, int32_t silent)
{
    CPlayer* const old = GetOwner();
    const int32_t notify = silent == 0 ? 1 : 0;
    // The queue goes without refund.
    if (old != nullptr)
    {
        for (const CBuildingQueueEntry& entry : m_aQueue)
        {
            old->UncountInProduction(entry.typeId);
            old->OnOrderCancelled(entry.typeId);
        }
    }
    m_aQueue.SetSize(0, -1, 1);
    LeavePlayer(old, notify);
    if (m_pTowerUnit != nullptr)
    {
        if (auto* unit = dynamic_cast<CActive*>(m_pTowerUnit))
            unit->ChangeOwner(player);
    }
    CActive::ChangeOwner(player);
    m_nOrderValue = 0;
    if (m_nKind == KindSite)
    {
        if (auto* building = dynamic_cast<CBuilding*>(m_pLinked))
        {
            if (building->IsPlaced())
                building->ChangeOwner(player, silent);
            else
                building->SetPlayer(player);
        }
    }
    SwitchOn(1);
    CountAt(player);
    if (player == nullptr)
        return;
    // A site on the map joins the new player's list of sites, which it left with the old player.
    if (m_nKind == KindSite)
    {
        if (IsPlaced())
            player->AddBuildingOfKind7(this);
        return;
    }
    if (m_nBuildingNo == -1)
        m_nBuildingNo = player->NextBuildingSerial();
    player->OnBuildingCreated(this, 0, silent);
}

int32_t CBuilding::UnregisterNet(int32_t mode)
{
    for (CGeneric* light : m_aLights)
    {
        if (light != nullptr)
            light->UnregisterNet(0);
    }
    m_aLights.SetSize(0, -1, 1);
    LeavePlayer(GetOwner(), 1);
    // A gate leaving the map frees the passage it held closed and its bridge area.
    if (IsPlaced() && IsGateNotOpen())
        BlockPassage(0, 1);
    if (IsPlaced() && m_bBridgeBlocked != 0)
        BlockBridgeArea(0);
    if (m_nKind == KindBridgeGate && m_pBridgePart != nullptr && m_pBridgePart->IsPlaced())
        m_pBridgePart->UnregisterNet(0);
    // The footprint marks go; connected neighbours run their connections back.
    AddRef();
    const bool placed = IsPlaced();
    const int32_t result = CActive::UnregisterNet(mode);
    if (placed)
    {
        SetOccupancy(0, -1, -1, -1, -1);
        UpdateConnections(0);
    }
    Release();
    return result;
}
