/*
 * Keeps the state of a map object that has an owner and takes commands: its command list and
 * current command, a kept target, a platoon and its equipment. Commands, the kept target and the
 * equipment are held by reference and let go in the destructor and in ReleaseHeld. A change of
 * side goes through ChangeOwner, which wraps the plain SetPlayer in the bookkeeping that depends
 * on the owner. Look variant, display flag, lights and network registration are passed on to the
 * equipment.
 */
#include "objects/CActive.h"

#include "ai/CAIPlatoon.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "sound/services/CSoundService.h"
#include "world/CW.h"

namespace
{

// Whether a target belongs to a side that lives in the world.
bool OfWorld(CGeneric* target, const CW* world)
{
    // A target without an owner belongs to no world, so commands aimed at one, or without a
    // target, outlive a world's removal.
    if (target == nullptr)
        return false;
    CPlayer* owner = target->GetPlayer();
    return owner != nullptr && owner->GetWorld() == world;
}

} // namespace

CActive::CActive()
{
    m_wPlayerMask = 0;
}

CActive::~CActive()
{
    // Leaves the platoon first, so that it does not keep a pointer to a deleted member.
    if (m_pPlatoon != nullptr)
        m_pPlatoon->RemoveMember(this);
    ClearCommandList();
    SetCurrentCommand(nullptr);
    ReleaseKeptTarget();
    ReleaseEquipment();
}

int32_t CActive::InitFromType(int32_t typeId)
{
    if (!CMapObject::InitFromType(typeId))
        return 0;
    m_wPlayerMask = 0;
    // A footprint of no cell or of one cell makes a single-cell object.
    const uint32_t cells = GetFootprint(0) & 0xFFFF;
    // Clearing the lowest set bit leaves 0 when at most one bit was set: 0x0010 & 0x000F is 0, so
    // single; 0x0030 & 0x002F is 0x0020, so not.
    m_nSingleCell = (cells & (cells - 1)) == 0 ? 1 : 0;
    const auto field = [this](int32_t number)
    {
        return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(number, 0) : 0;
    };
    m_wExp = 0;
    m_byLevel = 0;
    m_byHPRegenCount = 0;
    m_byHPRegen = 1;
    m_wMagicBase = static_cast<uint16_t>(field(FieldMagicBase));
    m_fMagic = static_cast<float>(m_wMagicBase);
    m_nMagicPercent = 0;
    m_nMagicAdd = 0;
    m_byMagicRegenCount = 0;
    m_chMagicRegen = 1;
    m_flags |= FlagFromType;
    if (field(FieldHPRegenPeriod) != 0)
        m_flags |= FlagHPRegen;
    if (field(FieldMagicRegenPeriod) > 0)
        m_flags |= FlagMagicRegen;
    return 1;
}

void CActive::OnWorldRemoved(CW* world)
{
    for (CGeneric* item : m_equipment)
        item->OnWorldRemoved(world);
    if (m_pCommand != nullptr && OfWorld(m_pCommand->GetTarget(), world))
        SetCurrentCommand(nullptr);
    if (OfWorld(m_pKeptTarget, world))
        ReleaseKeptTarget();
    // The index advances only past a kept command, because RemoveAt moves the next one into the
    // freed place. The current index follows its command: with index 3, removing entry 1 makes it
    // 2, while removing entry 3 itself leaves NoListIndex.
    for (int32_t i = 0; i < m_aCommands.GetSize();)
    {
        if (!OfWorld(m_aCommands[i]->GetTarget(), world))
        {
            ++i;
            continue;
        }
        m_aCommands[i]->Release();
        m_aCommands.RemoveAt(i);
        if (i == m_nComIndex)
            m_nComIndex = NoListIndex;
        else if (i < m_nComIndex)
            --m_nComIndex;
    }
}

void CActive::ChangeOwner(CPlayer* player)
{
    SetPlatoon(nullptr, 1);
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    // Must be worked out while m_pPlayer is still the old owner. Only a handover to an ally of
    // that owner keeps the command list.
    const bool ally = side != nullptr && m_pPlayer != nullptr && (m_pPlayer->GetAllianceMask() & side->m_iff) != 0;
    if (!ally)
    {
        ClearCommandList();
        m_dwComFlags = 0;
        m_nComIndex = NoListIndex;
    }
    // A placed object is counted out under the old owner and in again under the new one, so
    // SetPlayer has to stay between the two calls.
    const bool placed = IsPlaced();
    if (placed)
        CountOut(m_ptLoc);
    CPlayer* const old = m_pPlayer;
    SetPlayer(player);
    if (placed)
        CountIn(m_ptLoc);
    CLocalPlayer* const controller = CGame::GetLocalController();
    if (IsSelected() != 0 && controller != nullptr)
    {
        // When the object is left without an owner, the old owner's world index marks the
        // selection.
        const CPlayer* side = player != nullptr ? player : old;
        if (side != nullptr)
            controller->MarkSelectionChanged(side->GetWorldIndex());
    }
    // Drops a look of its own, so that GetLookIndex follows the new owner's position.
    m_byLook = OwnerLook;
    if (IsSeenByLocalPlayer())
    {
        ShowOnMap(0);
        ShowOnMap(1);
    }
    if (m_pSoundSet == nullptr)
        FetchVoiceSet();
}

bool CActive::IsSeenByLocalPlayer()
{
    const uint16_t local = GetLocalPlayerMask();
    return local != 0 && IsSeenBy(local) != 0;
}

void CActive::Setup(int32_t value)
{
    FetchVoiceSet();
    CMapObject::Setup(value);
    EquipDefaults(value);
}

void CActive::FetchVoiceSet()
{
    const int32_t soundType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldSoundSet, -1) : -1;
    if (soundType == -1 || g_bVoiceMuted.load() != 0 || m_pPlayer == nullptr)
        return;
    const CGamePlayer* side = m_pPlayer->GetGamePlayer();
    if (side == nullptr || side->m_voicesEnabled == 0)
        return;
    // The old set is released only once a new one is found, so a failed lookup keeps the present
    // voices. The returned set is stored without a further AddRef.
    CSoundSet* set = SoundSetsGet(soundType);
    if (set == nullptr)
        return;
    if (m_pSoundSet != nullptr)
        m_pSoundSet->Release();
    m_pSoundSet = set;
}

int32_t CActive::UnregisterNet(int32_t mode)
{
    if (mode == 0)
        SetPlatoon(nullptr, 1);
    return CMapObject::UnregisterNet(mode);
}

int32_t CActive::ReRegisterNet()
{
    const int32_t result = CMapObject::ReRegisterNet();
    if (IsPlaced())
        CountIn(m_ptLoc);
    for (CGeneric* item : m_equipment)
        item->ReRegisterNet();
    return result;
}

int32_t CActive::SetPlatoon(CAIPlatoon* platoon, int32_t leaveOld)
{
    // If the old platoon refuses the removal, the object ends in no platoon and the new one is not
    // tried. With leaveOld 0 the old platoon is not told.
    if (leaveOld != 0 && m_pPlatoon != nullptr && m_pPlatoon->RemoveMember(this) == 0)
    {
        m_pPlatoon = nullptr;
        return 0;
    }
    // Set before AddMember runs, and taken back if the platoon refuses the object.
    m_pPlatoon = platoon;
    if (platoon != nullptr && platoon->AddMember(this) == 0)
    {
        m_pPlatoon = nullptr;
        return 0;
    }
    return 1;
}

void CActive::SetWorking(int32_t working)
{
    m_bWorking = static_cast<uint8_t>(working);
    // Stopping also clears the display flag, down through the equipment; starting leaves it as it
    // is.
    if (working == 0)
        SetDisplayFlag(0);
}

void CActive::SetLightsMode(int32_t mode)
{
    if (mode != 0 && mode != 1)
        return;
    SetWorking(mode);
    // Mode 1 only marks the object as working; no effect switch is touched here.
    if (mode == 0)
        SwitchLightsOff();
}

void CActive::SwitchLightsOff()
{
    for (CGeneric* item : m_equipment)
    {
        // Active items may carry equipment themselves, so they recurse; other items have just
        // their own switches.
        if (IsA(item->GetClassId(), ClassIds::Active))
            static_cast<CActive*>(item)->SwitchLightsOff();
        else
            item->SetEffectSwitches(0);
    }
    SetEffectSwitches(0);
}

void CActive::SetDisplayFlag(uint8_t value)
{
    for (CGeneric* item : m_equipment)
    {
        if (IsA(item->GetClassId(), ClassIds::Active))
            static_cast<CActive*>(item)->SetDisplayFlag(value);
    }
    m_byDisplay = value;
}

int32_t CActive::GetLookIndex()
{
    if (m_byLook != OwnerLook)
        return m_byLook;
    const CGamePlayer* side = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    return side != nullptr ? side->m_position : OwnerLook;
}

int32_t CActive::GetColourValue()
{
    const int32_t look = GetLookIndex();
    // Without a side there is no look to take, and colour 0 stands in for the OwnerLook marker.
    return look != OwnerLook ? look : 0;
}

void CActive::PickVariant()
{
    CGeneric::PickVariant();
    for (CGeneric* item : m_equipment)
        item->PickVariant();
}

void CActive::StampKeptTarget(CGeneric* target)
{
    // The new reference is taken before the old one is released, so stamping the same target again
    // cannot delete it in between. The tick is renewed even then.
    if (target != nullptr)
        target->AddRef();
    if (m_pKeptTarget != nullptr)
        m_pKeptTarget->Release();
    m_pKeptTarget = target;
    m_dwKeptTick = g_nGameTick.load();
}

void CActive::ReleaseKeptTarget()
{
    if (m_pKeptTarget != nullptr)
        m_pKeptTarget->Release();
    m_pKeptTarget = nullptr;
}

uint32_t CActive::GetClassId() const
{
    return ClassIds::Active;
}

uint32_t CActive::Unlink()
{
    ReleaseEquipment();
    return CMapObject::Unlink();
}

void CActive::ReleaseHeld(int32_t mode)
{
    ReleaseEquipment();
    SetCurrentCommand(nullptr);
    ReleaseKeptTarget();
    ClearCommandList();
    CMapObject::ReleaseHeld(mode);
}

void CActive::ReleaseEquipment()
{
    while (m_equipment.GetSize() > 0)
    {
        CGeneric* item = m_equipment[m_equipment.GetSize() - 1];
        // Removed from the list before its calls run, so nothing they reach finds a half-released
        // item there. Taking the last one spares moving the others.
        m_equipment.RemoveAt(m_equipment.GetSize() - 1);
        // The item lets go of what it holds (a weapon its targets): an item kept alive elsewhere would otherwise
        // keep a unit it aimed at, and two fighters aiming at each other would keep each other for good.
        item->ReleaseHeld(0);
        // The item may live on through other references, so it must not keep pointing at this
        // object.
        item->SetHolder(nullptr);
        item->Release();
    }
}

CPlayer* CActive::GetPlayer()
{
    return m_pPlayer;
}

int32_t CActive::SetPlayer(CPlayer* player)
{
    m_pPlayer = player;
    // Bits are only added: mask 0x1 with a new owner of iff 0x2 and alliances 0x4 becomes 0x7. A
    // null player leaves the mask alone; InitFromType resets it.
    if (player != nullptr)
        m_wPlayerMask = static_cast<uint16_t>(m_wPlayerMask | player->GetIff() | player->GetAllianceMask());
    return 1;
}

CGeneric* CActive::GetEquipment(int32_t index)
{
    return index >= 0 && index < m_equipment.GetSize() ? m_equipment[index] : nullptr;
}

int32_t CActive::GetEquipmentCount()
{
    return m_equipment.GetSize();
}

bool CActive::IsDefaultEquipment(int32_t typeId) const
{
    if (m_pTypeRecord == nullptr)
        return false;
    for (int32_t i = 0; i < DefaultEquipmentCount; ++i)
    {
        // Type ids stand two fields apart, so the third default (i = 2) is read at
        // FirstDefaultEquipmentField + 4. A missing field reads as -1.
        if (m_pTypeRecord->GetIntOr(FirstDefaultEquipmentField + 2 * i, -1) == typeId)
            return true;
    }
    return false;
}

