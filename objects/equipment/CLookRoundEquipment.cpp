// The aura item: its periodic look round over the blocks of its radius and what it hands to the units there.
#include "app/state/CGame.h"
#include "core/CStream.h"
#include "core/CTimerTable.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/CircleTables.h"
#include "objects/ClassIds.h"
#include "objects/active/ActiveTimers.h"
#include "objects/active/BucketWalk.h"
#include "objects/equipment/CEquipment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>

int32_t CLookRoundEquipment::InitFromType(int32_t typeId)
{
    const int32_t answer = CEquipment::InitFromType(typeId);
    m_dwAuraMask = static_cast<uint32_t>(Value(FieldItemValue, 0));
    m_nTurnSpeed = Value(FieldTurnSpeed, 0);
    return answer;
}

int CLookRoundEquipment::Save(CStream& stream)
{
    if (CEquipment::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_nCountdown).WriteUInt(m_dwAuraMask).WriteInt(m_nTurnSpeed);
    return stream.IsGood() ? 1 : 0;
}

int CLookRoundEquipment::Load(CStream& stream)
{
    if (CEquipment::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nCountdown).ReadUInt(m_dwAuraMask).ReadInt(m_nTurnSpeed);
    return stream.IsGood() ? 1 : 0;
}

int32_t CLookRoundEquipment::Step(int32_t flags)
{
    CTimerScope timer(GetActiveTimers().lookRound);
    if (CEquipment::Step(flags) == 0)
        return 0;
    m_dir.x = static_cast<uint8_t>(m_dir.x + m_nTurnSpeed);
    if ((flags & ForcedStepFlags) != 0)
        m_nCountdown = 0;
    if (--m_nCountdown < 0)
    {
        LookRound();
        m_nCountdown = Period - 1;
    }
    return 1;
}

void CLookRoundEquipment::ApplyTo(CActive& receiver, uint32_t bits, uint16_t allies)
{
    const int32_t type = Value(FieldEffectType, -1);
    const int32_t value = Value(FieldEffectValue, 0);
    if ((bits & AuraDamage) != 0)
        receiver.ApplyEffect1(Value(FieldDamageLevel, 0), type, value);
    if ((bits & AuraArmour) != 0)
    {
        uint8_t armour[CActive::EffectValues] = {};
        for (int32_t k = 0; k < CActive::EffectValues; ++k)
            armour[k] = static_cast<uint8_t>(Value(FieldArmour + k, 0) & 0xFF);
        receiver.ApplyEffect32(armour, type, value);
    }
    if ((bits & AuraHarvest) != 0)
        receiver.ApplyEffect8(Value(FieldHarvestLevel, 0), type, value);
    if ((bits & AuraBuild) != 0)
        receiver.ApplyEffect16(Value(FieldBuildLevel, 0), type, value);
    if ((bits & AuraReveal) != 0)
        receiver.AddSeenBy(allies);
    if ((bits & AuraHide) != 0)
        receiver.AddHiddenFromMask(static_cast<uint16_t>(~allies));
    if ((bits & AuraHPRegen) != 0)
        receiver.ApplyEffect2(Value(FieldHPRegenLevel, 0), type, value);
    if ((bits & AuraMagicRegen) != 0)
        receiver.ApplyEffect4(Value(FieldMagicRegenLevel, 0), type, value);
}

void CLookRoundEquipment::LookRound()
{
    if ((m_dwAuraMask & AuraDamage) != 0 && Value(FieldDamageLevel, 0) == 0)
        return;
    CGeneric* ownerObject = GetOwner();
    if (ownerObject == nullptr || !IsA(ownerObject->GetClassId(), ClassIds::Active))
        return;
    auto& owner = static_cast<CActive&>(*ownerObject);
    CPlayer* player = owner.GetPlayer();
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    const uint16_t allies = side != nullptr ? side->m_alliance : 0;
    const int32_t radius = Value(FieldRadius, -1);
    if (radius == -1)
    {
        // The owner alone: everything but the reveal, which is for the other sides.
        owner.AddRef();
        ApplyTo(owner, m_dwAuraMask & ~AuraReveal, allies);
        owner.Release();
        return;
    }
    const CW* world = activebuckets::WorldOf(owner);
    if (player == nullptr || world == nullptr)
        return;
    const uint16_t own = player->GetIff();
    // Which players' units receive each bit, and all of them.
    constexpr uint32_t alliedBits = AuraDamage | AuraHide | AuraArmour | AuraHPRegen | AuraMagicRegen | AuraHarvest |
                                    AuraBuild;
    const uint16_t alliedReceivers = (m_dwAuraMask & alliedBits) != 0 ? allies : 0;
    const uint16_t revealReceivers = (m_dwAuraMask & AuraReveal) != 0 ? static_cast<uint16_t>(~own) : 0;
    const uint16_t receivers = static_cast<uint16_t>(alliedReceivers | revealReceivers);
    if (receivers == 0)
        return;

    const CShort3& at = owner.GetPosition();
    const int32_t level = at.GetLevel();
    const int32_t r = std::min(radius, MaxRadius);
    const int32_t bx = at.GetCellX() >> 2;
    const int32_t by = at.GetCellY() >> 2;
    const int32_t top = std::max(by - r, world->m_rect.top >> 2);
    const int32_t bottom = std::min(by + r, (world->m_rect.bottom - 1) >> 2);
    const CCellLayers& layers = CellLayers();
    if (level < 0 || level >= CCellLayers::Levels)
        return;
    const auto receive = [&](CGeneric* object)
    {
        if (!IsA(object->GetClassId(), ClassIds::Active) || !object->IsActive())
            return;
        auto& receiver = static_cast<CActive&>(*object);
        CPlayer* theirs = receiver.GetPlayer();
        if (theirs == nullptr || receiver.GetPosition().GetLevel() != level)
            return;
        const uint16_t iff = theirs->GetIff();
        if ((iff & receivers) == 0)
            return;
        uint32_t bits = 0;
        if ((iff & alliedReceivers) != 0)
            bits |= m_dwAuraMask & alliedBits;
        if ((iff & revealReceivers) != 0)
            bits |= AuraReveal;
        ApplyTo(receiver, bits, allies);
    };
    // One pair of walk arrays serves every block of the look round, so that a look round allocates at most once.
    CRefArray dropped;
    CRefArray live;
    for (int32_t y = top; y <= bottom; ++y)
    {
        int32_t left = 0;
        int32_t right = -1;
        circletables::GetCircleSpan(r, y - by, left, right);
        const int32_t x0 = std::max(bx + left - circletables::RowOffset, world->m_rect.left >> 2);
        const int32_t x1 = std::min(bx + right - circletables::RowOffset, (world->m_rect.right - 1) >> 2);
        for (int32_t x = x0; x <= x1; ++x)
        {
            const int32_t block = BlockIndex(x, y);
            // Blocks the owner's side has never seen, and blocks none of the receivers stands in, give nothing.
            if ((layers.hiddenMask[level][block] & own) != 0 || (layers.blockPlayerMask[block] & receivers) == 0)
                continue;
            if (CGridBucket* bucket = GridBucket(x, y))
                objectgrid::WalkBucket(*bucket, x, y, true, receive, dropped, live);
        }
    }
}
