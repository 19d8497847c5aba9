// Factories and refineries: the production queue, paid when an entry is queued, and the making of each unit.
#include "app/state/CGame.h"
#include "core/NetTraceLog.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"

#include <algorithm>

namespace
{

// Negative ids never reach the database, so a missing type and an id such as -1 both come back as
// null and callers need one check.
const CParRecord* RecordOf(int32_t typeId)
{
    return typeId < 0 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
}

int32_t ProductionGroupOf(int32_t typeId)
{
    // A type without a record gives -1, which differs from the 0 of a record that sets no group.
    const CParRecord* record = RecordOf(typeId);
    return record != nullptr ? record->GetIntOr(BuildingTypeFields::ProductionGroup, 0) : -1;
}

int32_t CostOf(int32_t typeId)
{
    const CParRecord* record = RecordOf(typeId);
    return record != nullptr ? record->GetIntOr(ObjectTypeFields::Cost, 0) : 0;
}

} // namespace

// The balance is capped but the statistics are not: with money 950, maximum 1000 and amount 100
// the balance becomes 1000, while both earned totals grow by the full 100.
void CBuilding::Refund(CPlayer* player, float amount)
{
    // A balance already at or above the maximum is skipped, because the min below would otherwise
    // pull it down to the maximum.
    if (player->m_money < player->m_moneyMaximum)
        player->m_money = std::min(player->m_money + amount, player->m_moneyMaximum);
    player->m_statistics.m_moneyEarned += amount;
    player->m_statistics.m_moneyEarnedOtherwise += amount;
    player->OnMoneyChanged();
}

// Returns 1 on refusal as well as on success, so the result does not tell a caller whether the
// order was taken. The checks all come before the first change, so a refused order costs nothing
// and leaves the queue as it was.
int32_t CBuilding::AddProduction(int32_t typeId, int32_t param)
{
    CPlayer* owner = GetOwner();
    if (typeId == -1 || owner == nullptr)
        return 1;
    const CParRecord* record = RecordOf(typeId);
    const int32_t producer = owner->FindTypeOverride(typeId, record);
    if (producer == -1)
        return 1;
    // The group compared is that of the type the owner's override lookup returned, not that of the
    // ordered type. The null test on the record must stay ahead of CanAfford, which is handed that
    // record.
    if (ProductionGroupOf(producer) != ProductionGroupOf(m_nTypeId) || record == nullptr ||
        owner->CanAfford(typeId, record, 0, 0) == 0 || owner->HasCountRoom(typeId) == 0)
        return 1;
    const float cost = static_cast<float>(CostOf(typeId));
    // The price is taken here and QueueTick charges nothing later, so whatever removes an
    // unfinished entry has to give the money back, as RemoveProduction does.
    owner->m_money -= cost;
    owner->FlushPendingMoney();
    owner->m_statistics.m_moneySpent += cost;
    owner->m_statistics.m_moneySpentOnObjects += cost;
    owner->CountInProduction(typeId);
    owner->OnUnitOrdered(typeId, this);
    owner->OnMoneyChanged();
    // QueueTick reads a negative ticksLeft as a time still to be worked out, which it does once
    // the entry has reached the head.
    m_aQueue.Add({typeId, param, CBuildingQueueEntry::NotStarted});
    return 1;
}

int32_t CBuilding::RemoveProduction(int32_t typeId)
{
    CPlayer* owner = GetOwner();
    int32_t at = m_aQueue.GetSize() - 1;
    // The search runs from the back, so the latest order of the type goes and one already under
    // way at the head is kept while another waits. In a queue A, B, A, cancelling A removes index
    // 2.
    while (at >= 0 && m_aQueue[at].typeId != typeId)
        --at;
    if (at < 0 || owner == nullptr)
        return 1;
    const float cost = static_cast<float>(CostOf(typeId));
    if (owner->m_money < owner->m_moneyMaximum)
        owner->m_money = std::min(owner->m_money + cost, owner->m_moneyMaximum);
    // A cancelled order is taken back out of the spending totals; Refund instead books its amount
    // as earnings.
    owner->m_statistics.m_moneySpent -= cost;
    owner->m_statistics.m_moneySpentOnObjects -= cost;
    owner->UncountInProduction(typeId);
    owner->OnOrderCancelled(typeId);
    owner->OnMoneyChanged();
    m_aQueue.RemoveAt(at);
    return 1;
}

void CBuilding::QueueTick()
{
    // The queue stands still while a unit waits in the doorway or the door opens for one.
    if (m_aQueue.GetSize() == 0 || m_nState == DoorReady || (m_nState == DoorOpening && m_pUnitInside != nullptr))
        return;
    CBuildingQueueEntry& head = m_aQueue[0];
    CPlayer* owner = GetOwner();
    if (head.ticksLeft < 0)
    {
        const CParRecord* record = RecordOf(head.typeId);
        const int64_t time = record != nullptr ? record->GetIntOr(ObjectTypeFields::ProductionTime, 0) : 0;
        const int64_t percent = owner != nullptr ? owner->m_buildTimePercent : 100;
        // The product is formed in 64 bits and clamped before narrowing. A time of 200 at 50
        // percent gives 100 ticks. The result is stored in the entry, so a later change of the
        // percentage does not touch an entry already counting.
        head.ticksLeft = static_cast<int32_t>(std::clamp<int64_t>(percent * time / 100, INT32_MIN, INT32_MAX));
    }
    // The tick that counts down to 0 still returns, so the unit is made on a later tick at the
    // earliest; a time of 0 falls straight through.
    if (head.ticksLeft > 0)
    {
        --head.ticksLeft;
        return;
    }
    // The owner's chosen production building makes it, or this one when the owner names none.
    CBuilding* producer = owner != nullptr ? dynamic_cast<CBuilding*>(owner->GetProductionBuilding(head.typeId)) : nullptr;
    if (producer == nullptr)
        producer = this;
    // A finished entry stays at the head with 0 ticks and is tried again on later ticks until the
    // producer's door is idle.
    if (producer->m_nState != DoorIdle)
        return;
    // The id is copied first because head refers into the queue and RemoveAt invalidates it.
    const int32_t typeId = head.typeId;
    m_aQueue.RemoveAt(0);
    producer->CreateBuildedUnit(typeId);
}

CGeneric* CBuilding::CreateBuildedUnit(int32_t typeId)
{
    CPlayer* owner = GetOwner();
    CGeneric* created = CreateGameObject(typeId, owner, 1, 1);
    if (created == nullptr)
        return nullptr;
    // The building must take hold of the unit before the creation reference is released, since the
    // rest of the method still uses it.
    SetUnitInside(created);
    created->Release();
    auto* unit = dynamic_cast<CMoveable*>(created);
    if (unit != nullptr)
        unit->InitProducedMagic();
    if (owner != nullptr)
    {
        // No longer in production: the unit is counted among the side's units and housed by this building.
        owner->UncountInProduction(typeId);
        owner->OnUnitCreated(created, 2, this);
        owner->OnUnitProduced(created, this);
        owner->NotifyAIUnitProduced(typeId, created);
        owner->GiveAutoCommands(created);
        // The mark records that the side already lists the unit; TowerUnitReCreated tests it so as
        // not to list the unit twice.
        if (unit != nullptr)
            unit->m_dwMoveFlags |= CMoveable::MoveRegistered;
    }
    if (auto* mapObject = created->AsMapObject(); mapObject != nullptr)
        mapObject->SetPlayerMask(GetPlayerMask());
    if (unit != nullptr)
    {
        if (unit->GetMovementKindOfUnit() == CMoveable::MovementFlying)
            unit->SetSecondMode(1);
        CShort3 entrance;
        CByte3 direction;
        GetAimPoint(entrance, direction);
        unit->PlaceInBuilding(this, entrance, direction.x);
    }
    NetTraceLog4("CBuilding::CreateBuildedUnit::unitProduced: netnum=%d, unitnetnum=%d, objID=%d, iff=%d, tick=%d\n",
                 GetNetNum(), created->AsMapObject() != nullptr ? created->AsMapObject()->GetNetNum() : -1, typeId,
                 owner != nullptr ? owner->GetNumber() : -1, static_cast<int32_t>(CGame::GetGameTick()));
    // Leaving DoorIdle is what keeps QueueTick from making a second unit here before this one is
    // out. Without a door animation the opening is skipped.
    if (DoorAnimates())
    {
        SetAnimFrame(0, 0);
        m_nState = DoorOpening;
    }
    else
        m_nState = DoorReady;
    return created;
}

int32_t CBuilding::StepFactory()
{
    // The queue goes first, so ProdStep already sees the door state of a unit made in this tick.
    QueueTick();
    return ProdStep();
}
