// Timed effects and the damage values of active objects.
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/active/EffectChannels.h"
#include "objects/C411.h"
#include "objects/equipment/CEffectItem.h"
#include "objects/equipment/CWeapon.h"

#include <algorithm>

namespace
{

// This is an index into EffectChannels, whereas DamageChannel below is a bit of m_wEffects;
// EffectChannelIndex turns a bit into an index.
constexpr int32_t ValuesChannel = 5;
constexpr uint16_t DamageChannel = 0x01;
// The damage kind the damage channel leaves alone.
constexpr int32_t UnboostedDamageKind = 2;
// Channels whose items expire with the period, in the order they are expired.
constexpr uint16_t ExpiringChannels[] = {0x01, 0x08, 0x10, 0x02, 0x04};
// Target-flag bits of weapons.
constexpr int32_t TargetsAir = 0x02;
constexpr int32_t TargetsGround = 0x04;
constexpr int32_t KeepsBuilding = 0x08;
constexpr uint32_t FlagUntargetable = 0x2000;

// Gives null for items of other classes, so callers can walk the mixed equipment list. The item
// itself must not be null.
CEffectItem* AsEffectItem(CGeneric* item)
{
    return IsA(item->GetClassId(), ClassIds::C1021) ? static_cast<CEffectItem*>(item) : nullptr;
}

bool IsWeapon(CGeneric* item)
{
    return IsA(item->GetClassId(), ClassIds::C121);
}

// A flyer that has landed counts as a ground target.
bool IsFlying(CGeneric* object)
{
    return object->IsFlyingKind() != 0 && object->IsLandedFlyer() == 0;
}

} // namespace

int32_t CActive::GetEffectStrength(uint16_t channel) const
{
    const int32_t index = EffectChannelIndex(channel);
    // The values channel has no field in the packed word, its strengths lie in m_abyEffect; like
    // an unknown channel it gives 0 here.
    if (index < 0 || index == ValuesChannel)
        return 0;
    const EffectChannel& entry = EffectChannels[index];
    return static_cast<int32_t>((m_dwEffectLevels >> entry.strengthShift) & entry.strengthMask);
}

// Switches a channel on or renews it for the current period. The object's fitness and immunity are
// checked only while the channel is off; a renewal skips both.
void CActive::ApplyChannel(int32_t channel, int32_t strength, int32_t typeId, int32_t value)
{
    const EffectChannel& entry = EffectChannels[channel];
    if (!EffectActive(entry.bit))
    {
        bool meets = false;
        switch (entry.bit)
        {
        case 0x01:
            // A damage boost needs something to boost: a type whose first two damage values are 0
            // is refused. Kind 2 is not asked about because the boost leaves it alone.
            meets = TypeValue(FieldDamage, 0) != 0 || TypeValue(FieldDamage + 1, 0) != 0;
            break;
        case 0x02:
            meets = HPRegenPeriod() != 0;
            break;
        case 0x04:
            meets = MagicRegenPeriod() != 0;
            break;
        case 0x08:
            meets = IsA(GetClassId(), ClassIds::Harvester);
            break;
        default:
            meets = IsA(GetClassId(), ClassIds::C11300111);
            break;
        }
        if (!meets || (TypeValue(FieldEffectImmunity, 0) & entry.immunityBit) != 0)
            return;
    }
    // The channel goes on even when no item results, as with type -1: the item accompanies the
    // effect, while the bit and the strength carry it.
    AddEffectItem(typeId, value, entry.itemKind);
    m_wEffects = static_cast<uint16_t>(m_wEffects | entry.bit);
    const uint32_t old = (m_dwEffectLevels >> entry.strengthShift) & entry.strengthMask;
    // The strength is cut to the width of its field, so with a 4-bit mask 20 would turn into 4;
    // callers must stay within the mask.
    const uint32_t applied = static_cast<uint32_t>(strength) & entry.strengthMask;
    // The field is emptied and filled with the larger strength, leaving the other channels alone:
    // 5 on top of 3 gives 5, and 3 on top of 5 stays 5.
    m_dwEffectLevels = (m_dwEffectLevels & ~(entry.strengthMask << entry.strengthShift)) |
                       (std::max(old, applied) << entry.strengthShift);
}

// This method and the next four differ only in the table index, 0 to 4. Index 5 is handled by
// ApplyEffect32, which keeps several values instead of one strength.
void CActive::ApplyEffect1(int32_t strength, int32_t typeId, int32_t value)
{
    ApplyChannel(0, strength, typeId, value);
}

void CActive::ApplyEffect2(int32_t strength, int32_t typeId, int32_t value)
{
    ApplyChannel(1, strength, typeId, value);
}

void CActive::ApplyEffect4(int32_t strength, int32_t typeId, int32_t value)
{
    ApplyChannel(2, strength, typeId, value);
}

void CActive::ApplyEffect8(int32_t strength, int32_t typeId, int32_t value)
{
    ApplyChannel(3, strength, typeId, value);
}

void CActive::ApplyEffect16(int32_t strength, int32_t typeId, int32_t value)
{
    ApplyChannel(4, strength, typeId, value);
}

// Searches from the end, so of several items of a kind the one added last is found. The index
// holds only until the equipment changes.
int32_t CActive::FindEffectItem(int32_t kind) const
{
    for (int32_t i = m_equipment.GetSize() - 1; i >= 0; --i)
    {
        const CEffectItem* item = AsEffectItem(m_equipment[i]);
        if (item != nullptr && item->m_wKind == kind)
            return i;
    }
    return -1;
}

// Keeps one item per kind. While that item is running a further call changes nothing, neither its
// type nor its value.
void CActive::AddEffectItem(int32_t typeId, int32_t value, int32_t kind)
{
    if (typeId == -1)
        return;
    const int32_t held = FindEffectItem(kind);
    if (held >= 0)
    {
        auto* item = static_cast<CEffectItem*>(m_equipment[held]);
        if (item->m_bFinished == 0)
            return;
        // An ended effect of the same type is taken up again as a new one would start; one of another type gives
        // way to the new one.
        if (item->GetTypeId() == typeId)
        {
            item->m_nValue = value;
            item->m_bFinished = 0;
            return;
        }
        // Has to come before the new item is added, or two of the kind would be held.
        RemoveEquipmentAt(held);
    }
    CGeneric* created = CreateObjectOfType(typeId);
    if (created == nullptr)
        return;
    if (CEffectItem* item = AsEffectItem(created))
    {
        AddEquipment(item, 0);
        item->Place();
        item->m_wKind = static_cast<uint16_t>(kind);
        item->m_nValue = value;
        item->m_bFinished = 0;
    }
    // Gives up the reference from the creation, also when the object turned out not to be an
    // effect item and was never added.
    created->Release();
}

// Only marks the item as ended. It stays in the equipment, where AddEffectItem can take it up
// again.
void CActive::FinishEffectItem(int32_t kind)
{
    const int32_t index = FindEffectItem(kind);
    if (index >= 0)
        static_cast<CEffectItem*>(m_equipment[index])->m_bFinished = 1;
}

// Unlike the other channels this one keeps an item per type, so auras of different types stand
// side by side and RecomputeAuraArmour picks the strongest values. The given value is stored only
// when the item is created; the array is handed over on every call.
void CActive::ApplyEffect32(const uint8_t values[EffectValues], int32_t typeId, int32_t value)
{
    const EffectChannel& entry = EffectChannels[ValuesChannel];
    if (!IsA(GetClassId(), ClassIds::Moveable) || (TypeValue(FieldEffectImmunity, 0) & entry.immunityBit) != 0 ||
        typeId == -1)
        return;
    CEffectItem* target = nullptr;
    for (int32_t i = m_equipment.GetSize() - 1; i >= 0 && target == nullptr; --i)
    {
        CEffectItem* item = AsEffectItem(m_equipment[i]);
        if (item != nullptr && item->m_wKind == entry.itemKind && item->GetTypeId() == typeId)
            target = item;
    }
    if (target == nullptr)
    {
        CGeneric* created = CreateObjectOfType(typeId);
        if (created == nullptr)
            return;
        target = AsEffectItem(created);
        if (target != nullptr)
        {
            AddEquipment(target, 0);
            target->Place();
            target->m_wKind = entry.itemKind;
            target->m_nValue = value;
            target->m_bFinished = 0;
        }
        // The item is still used below, which relies on the equipment holding a reference of its
        // own.
        created->Release();
        if (target == nullptr)
            return;
    }
    target->Refresh(values);
    // The object's values are a summary of its items and would be stale without this.
    RecomputeAuraArmour();
}

// Takes the highest value for each index instead of a sum: running items with 3 and 5 give 5.
// Ended items do not count, so a call after the last one has ended sets all values to 0 and
// switches the channel off.
void CActive::RecomputeAuraArmour()
{
    const EffectChannel& entry = EffectChannels[ValuesChannel];
    bool any = false;
    for (int32_t k = 0; k < EffectValues; ++k)
    {
        uint8_t strongest = 0;
        for (CGeneric* held : m_equipment)
        {
            const CEffectItem* item = AsEffectItem(held);
            if (item != nullptr && item->m_wKind == entry.itemKind && item->m_bFinished == 0)
                strongest = std::max(strongest, item->m_abValues[k]);
        }
        m_abyEffect[k] = strongest;
        any = any || strongest != 0;
    }
    // The low byte of m_wEffects stands for this period and the high byte for the last one; the
    // channel is set or cleared in both at once.
    const auto both = static_cast<uint16_t>(entry.bit | entry.bit << 8);
    m_wEffects = static_cast<uint16_t>(any ? m_wEffects | both : m_wEffects & ~both);
}

// Closes a period for the timed channels. An effect renewed every period stays on; one left out
// ends at the second call after its last renewal. For the damage channel, 0x0001 first becomes
// 0x0100 and nothing ends, then 0x0100 becomes 0 and the effect is ended.
void CActive::ExpireEffects()
{
    const uint16_t before = m_wEffects;
    // The shift comes before the early return, since effects begun in this period must move to the
    // high byte even when there is nothing to end.
    m_wEffects = static_cast<uint16_t>((before & 0xFF) << 8);
    // Nothing was on in the period before: nothing can end (the common case, every object every pass).
    if ((before & 0xFF00) == 0)
        return;
    for (const uint16_t bit : ExpiringChannels)
    {
        // Ends a channel only if it was on last period and was not renewed in this one.
        if ((before & (bit << 8)) == 0 || (before & bit) != 0)
            continue;
        const EffectChannel& entry = EffectChannels[EffectChannelIndex(bit)];
        m_dwEffectLevels &= ~(entry.strengthMask << entry.strengthShift);
        FinishEffectItem(entry.itemKind);
    }
}

// Ends the five timed channels at once, whichever period they were set in. The values channel is
// not in the list, so aura values stay.
void CActive::EndStatusEffects()
{
    for (const uint16_t bit : ExpiringChannels)
    {
        if ((m_wEffects & (bit | bit << 8)) == 0)
            continue;
        m_wEffects = static_cast<uint16_t>(m_wEffects & ~(bit | bit << 8));
        const EffectChannel& entry = EffectChannels[EffectChannelIndex(bit)];
        m_dwEffectLevels &= ~(entry.strengthMask << entry.strengthShift);
        FinishEffectItem(entry.itemKind);
    }
}

int32_t CActive::GetWeaponValue(int32_t kind) const
{
    const int64_t value = TypeValue(FieldDamage + kind, 0);
    const int32_t effect = EffectActive(DamageChannel) && kind != UnboostedDamageKind ? GetEffectStrength(DamageChannel) : 0;
    // Level bonus and effect are percentages that add up before they are applied: 40 with 10 and
    // 25 gives 54. The product is formed in 64 bits so that large values do not overflow, and the
    // division drops fractions, so 5 with 10 percent stays 5.
    return static_cast<int32_t>(value + value * (GetLevelBonus(6) + effect) / 100);
}

// Writes the object's own values first, so the caller need not clear the array, then passes it
// through each weapon held. The result says whether there is a weapon, not how many.
int32_t CActive::GetWeaponValues(int32_t out[DamageKinds]) const
{
    for (int32_t kind = 0; kind < DamageKinds; ++kind)
        out[kind] = GetWeaponValue(kind);
    int32_t weapons = 0;
    for (CGeneric* item : m_equipment)
    {
        if (!IsWeapon(item))
            continue;
        static_cast<CWeapon*>(item)->GetDamage(out, 1);
        weapons = 1;
    }
    return weapons;
}

int32_t CActive::GetClassPercentages(int32_t out[ClassPercentages]) const
{
    for (int32_t i = 0; i < ClassPercentages; ++i)
        out[i] = TypeValue(FieldClassPercent + i, 0);
    int32_t weapons = 0;
    for (CGeneric* item : m_equipment)
    {
        // Gives 1 only if a weapon reports percentages of its own; merely holding one is not
        // enough.
        if (IsWeapon(item) && static_cast<CWeapon*>(item)->AddClassPercentages(out) != 0)
            weapons = 1;
    }
    return weapons;
}

// Builds a shot from the object's own values and the missile's record without looking at the
// weapons held. A missile type without a record adds 0.
void CActive::GetShotValues(int32_t missileType, int32_t damage[DamageKinds],
                            int32_t percent[ClassPercentages]) const
{
    const CParRecord* missile = GetParamRecord(missileType);
    const auto missileValue = [missile](int32_t field)
    {
        return missile != nullptr ? missile->GetIntOr(field, 0) : 0;
    };
    for (int32_t kind = 0; kind < DamageKinds; ++kind)
        damage[kind] = GetWeaponValue(kind) + missileValue(CMissile::FieldDamage + kind);
    for (int32_t i = 0; i < ClassPercentages; ++i)
        percent[i] = TypeValue(FieldClassPercent + i, 0) + missileValue(CWeapon::FieldMissileClassPercent + i);
}

// Keeps the object's own damage, bonuses included, apart from that of its weapons; both sums are
// set even if the result is 0 for no weapon.
int32_t CActive::GetWeaponSums(int32_t& damageSum, int32_t& weaponSum) const
{
    damageSum = 0;
    weaponSum = 0;
    for (int32_t kind = 0; kind < DamageKinds; ++kind)
        damageSum += GetWeaponValue(kind);
    int32_t weapons = 0;
    for (CGeneric* item : m_equipment)
    {
        if (!IsWeapon(item))
            continue;
        weaponSum += static_cast<CWeapon*>(item)->GetDamageSum();
        weapons = 1;
    }
    return weapons;
}

int32_t CActive::GetMaxWeaponRange() const
{
    int32_t longest = -1;
    for (CGeneric* item : m_equipment)
    {
        if (IsWeapon(item))
            longest = std::max(longest, static_cast<CWeapon*>(item)->GetRangeFine());
    }
    // Fine ranges are in 1/256 cell and are rounded down: 700 gives 2. Without a weapon the answer
    // is -1, which sets it apart from a range of 0.
    return longest < 0 ? -1 : longest / 256;
}

int32_t CActive::GetWeaponMode(int32_t& targetFlags) const
{
    targetFlags = 0;
    for (CGeneric* item : m_equipment)
    {
        if (!IsWeapon(item))
            continue;
        const auto* weapon = static_cast<CWeapon*>(item);
        // The first weapon in the list decides alone. Only the air and ground bits are passed on;
        // without a weapon they stay 0, and AttackScore then gives 0 for any target.
        targetFlags = weapon->GetTargetFlags() & (TargetsAir | TargetsGround);
        return weapon->GetFireMode();
    }
    return 0;
}

int32_t CActive::AttackScore(const int32_t damage[DamageKinds], const int32_t percent[ClassPercentages], int32_t mode,
                             int32_t targetFlags, CGeneric* target, int32_t useTowerUnit) const
{
    if (target == nullptr || !IsA(target->GetClassId(), ClassIds::MapObject) ||
        (target->GetFlags() & FlagUntargetable) != 0)
        return 0;
    // The weapon must be able to reach the target where it is now, in the air or on the ground.
    if ((targetFlags & (IsFlying(target) ? TargetsAir : TargetsGround)) == 0)
        return 0;
    int32_t score = ScaleDamageValues(damage, percent, static_cast<CMapObject*>(target));
    // For a building with a unit in its tower the better of the two scores counts: 10 against the
    // building and 25 against the unit give 25. Fire modes 0 and 1 and weapons with KeepsBuilding
    // score the building alone.
    if (useTowerUnit != 0 && (targetFlags & KeepsBuilding) == 0 && mode > 1 &&
        IsA(target->GetClassId(), ClassIds::Building))
    {
        CGeneric* towerUnit = static_cast<CBuilding*>(target)->GetTowerUnit();
        if (towerUnit != nullptr && IsA(towerUnit->GetClassId(), ClassIds::MapObject))
            score = std::max(score, ScaleDamageValues(damage, percent, static_cast<CMapObject*>(towerUnit)));
    }
    return score;
}

// Gathers the values for a single target. To score many targets, gather them once and call
// AttackScore for each, as they do not depend on the target.
int32_t CActive::AttackScoreAgainst(CGeneric* target, int32_t useTowerUnit) const
{
    int32_t damage[DamageKinds];
    int32_t percent[ClassPercentages];
    int32_t flags = 0;
    GetWeaponValues(damage);
    GetClassPercentages(percent);
    const int32_t mode = GetWeaponMode(flags);
    const bool tower = useTowerUnit != 0 && target != nullptr && IsA(target->GetClassId(), ClassIds::Building) &&
                       static_cast<CBuilding*>(target)->GetTowerUnit() != nullptr;
    return AttackScore(damage, percent, mode, flags, target, tower ? 1 : 0);
}
