// What a unit lets go of: when it leaves the world, when a world goes and when it changes hands.
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

namespace
{

void Drop(CGeneric*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

void DropIfOwnedIn(CGeneric*& object, CW* world)
{
    if (object == nullptr || world == nullptr)
        return;
    const CPlayer* owner = object->GetPlayer();
    if (owner != nullptr && owner->GetWorld() == world)
        Drop(object);
}

// Creation and removal kinds of an owner change, and of a gift.
constexpr int32_t CreatedByOwnerChange = 3;
constexpr int32_t RemovedByOwnerChange = 2;
constexpr int32_t CreatedAsGift = 4;
constexpr int32_t RemovedAsGift = 3;
constexpr int32_t CreatedByPlacing = 1;
constexpr int32_t CreatedAsReinforcement = 5;

} // namespace

void CMoveable::ReleaseHeld(int32_t mode)
{
    EndDoorwayWalk();
    // The weapons go with the equipment the active object releases below.
    for (CGeneric** reference : {&m_effectPairA[0], &m_effectPairA[1], &m_effectPairB[0], &m_effectPairB[1],
                                 &m_pOrderTarget, &m_pSpecialObject, &attackTarget, &towerActionTarget,
                                 &m_pAuraDamageSource, &m_pAuraPoisonSource, &weapon, &magicWeapon})
        Drop(*reference);
    if (mode == 0)
    {
        for (CGeneric** reference : {&m_pLinkedObject, &paralysisEffect, &conversionEffect, &frenzyEffect,
                                     &lifeEffect, &master, &timedStateSource})
            Drop(*reference);
    }
    CScriptedActive::ReleaseHeld(mode);
}

void CMoveable::OnWorldRemoved(CW* world)
{
    CScriptedActive::OnWorldRemoved(world);
    DropIfOwnedIn(m_pOrderTarget, world);
    DropIfOwnedIn(m_pLinkedObject, world);
    DropIfOwnedIn(attackTarget, world);
    if (towerActionTarget != nullptr && towerActionTarget->GetPlayer() != nullptr &&
        towerActionTarget->GetPlayer()->GetWorld() == world)
    {
        Drop(towerActionTarget);
        towerAction = 0;
    }
}

void CMoveable::RegisterWithOwner(int32_t reinforcement)
{
    CPlayer* owner = GetPlayer();
    if ((m_dwMoveFlags & MoveRegistered) != 0 || owner == nullptr || (GetFlags() & FlagPlaced) == 0)
        return;
    owner->OnUnitCreated(this, reinforcement != 0 ? CreatedAsReinforcement : CreatedByPlacing, nullptr);
    m_dwMoveFlags |= MoveRegistered;
}

void CMoveable::ChangeOwnerAsGift(CPlayer* player)
{
    m_bGiftChange = true;
    ChangeOwner(player);
    m_bGiftChange = false;
}

void CMoveable::ChangeOwner(CPlayer* player)
{
    const bool gift = m_bGiftChange;
    // A unit that is in no list (taken into a building, not yet placed) stays out of them.
    CPlayer* const old = GetPlayer();
    const bool registered = (m_dwMoveFlags & MoveRegistered) != 0;
    if (registered)
    {
        m_dwMoveFlags &= ~MoveRegistered;
        if (old != nullptr)
            old->OnUnitDestroyed(this, gift ? RemovedAsGift : RemovedByOwnerChange);
    }
    CScriptedActive::ChangeOwner(player);
    if (registered && player != nullptr)
    {
        player->OnUnitCreated(this, gift ? CreatedAsGift : CreatedByOwnerChange, nullptr);
        m_dwMoveFlags |= MoveRegistered;
    }
}
