/*
 * Adds the bonuses of an item's type to an active holder on attach and takes them back on detach,
 * both through one routine that reads the type's values afresh. The timed form also counts down in
 * its step and, once the count is used up, removes itself from its holder. Its block on magic
 * regeneration is a flag on the holder that several such items can share, so it is lifted only
 * when no other blocking item remains.
 */
#include "objects/equipment/CArmourItem.h"

#include "core/CStream.h"
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"

#include <cstdint>

uint32_t CArmourItem::GetClassId() const
{
    return ClassIds::C421;
}

// With add 1 the values are given, with 0 taken back. Both calls must read the same type values,
// or the holder keeps a remainder.
void CArmourItem::ApplyBonuses(CActive& holder, int32_t add, int32_t keepFull)
{
    if (const int32_t value = Value(FieldHPRegeneration, 0); value != 0)
        holder.AdjustHPRegenAmount(value, add);
    if (const int32_t value = Value(FieldMagicRegeneration, 0); value != 0)
        holder.AdjustMagicRegenAmount(value, add);
    if (const int32_t value = Value(FieldMagicPercent, 0); value != 0)
        holder.AdjustMagicPercent(value, add, keepFull);
    if (const int32_t value = Value(FieldMagicFlat, 0); value != 0)
        holder.AdjustMagicFlat(value, add, keepFull);
    if (const int32_t value = Value(FieldMaxHitPoints, 0); value != 0)
        holder.ChangeMaxHitPoints(value, add);
    // The damage bonus always goes through, zeros too (objects other than units have none to change).
    if (CMoveable* unit = holder.AsMoveable())
    {
        int32_t damage[DamageKinds];
        for (int32_t k = 0; k < DamageKinds; ++k)
            damage[k] = Value(FieldDamageBonus + k, 0);
        unit->AddDamageAdd2(damage, add);
    }
}

void CArmourItem::OnAttach(CActive* holder, int32_t keepFull)
{
    if (holder != nullptr && IsA(holder->GetClassId(), ClassIds::Active))
        ApplyBonuses(*holder, 1, keepFull);
}

void CArmourItem::OnDetach(CActive* holder)
{
    if (holder != nullptr && IsA(holder->GetClassId(), ClassIds::Active))
        ApplyBonuses(*holder, 0, 0);
}

uint32_t C10421::GetClassId() const
{
    return ClassIds::C10421;
}

int32_t C10421::InitFromType(int32_t typeId)
{
    const int32_t answer = CArmourItem::InitFromType(typeId);
    m_nTicksLeft = Value(FieldDuration, 0);
    // The low byte is taken as signed: 200 becomes -56 and so shows NegativeIcon, while 5 stays 5.
    const auto icon = static_cast<int8_t>(Value(FieldIcon, 0) & 0xFF);
    m_nIcon = icon < 0 ? NegativeIcon : icon;
    return answer;
}

int C10421::Save(CStream& stream)
{
    if (CArmourItem::Save(stream) == 0)
        return 0;
    // Load reads these fields in the same order and widths, so change both together.
    stream.WriteInt(m_nTicksLeft).WriteByte(static_cast<uint8_t>(m_nIcon)).WriteByte(m_bBlocksMagicRegen);
    return stream.IsGood() ? 1 : 0;
}

int C10421::Load(CStream& stream)
{
    if (CArmourItem::Load(stream) == 0)
        return 0;
    uint8_t icon = 0;
    stream.ReadInt(m_nTicksLeft).ReadByte(icon).ReadByte(m_bBlocksMagicRegen);
    m_nIcon = static_cast<int8_t>(icon);
    return stream.IsGood() ? 1 : 0;
}

void C10421::Start(int32_t ticks, int32_t icon, int32_t blocksMagicRegen)
{
    m_nTicksLeft = ticks;
    m_nIcon = static_cast<int8_t>(icon);
    m_bBlocksMagicRegen = blocksMagicRegen != 0 ? 1 : 0;
    // The holder's flag is cleared only if the item already has an active owner, so a blocking
    // item must be attached before this call.
    CGeneric* owner = GetOwner();
    if (m_bBlocksMagicRegen != 0 && owner != nullptr && IsA(owner->GetClassId(), ClassIds::Active))
        static_cast<CActive*>(owner)->SetMagicRegenFlag(false);
}

int32_t C10421::GetButtonIcon() const
{
    CGeneric* owner = GetOwner();
    CMoveable* unit = owner != nullptr ? owner->AsMoveable() : nullptr;
    if (unit != nullptr && (unit->m_dwMoveFlags & HiddenIconPosture) != 0)
        return -1;
    return m_nIcon;
}

int32_t C10421::Step(int32_t flags)
{
    if (CArmourItem::Step(flags) == 0)
        return 0;
    // The test comes before the decrement: a count of 3 answers 1 on three steps and the fourth
    // removes the item.
    if (m_nTicksLeft-- > 0)
        return 1;
    CGeneric* owner = GetOwner();
    if (owner == nullptr || !IsA(owner->GetClassId(), ClassIds::Active))
        return 1;
    auto* holder = static_cast<CActive*>(owner);
    // The item holds itself while its holder lets it go.
    AddRef();
    holder->AddRef();
    holder->RemoveEquipment(this);
    if (m_bBlocksMagicRegen != 0)
    {
        // This item has already been removed, so the search finds only other blockers; while one
        // is left, the flag stays off until that one ends.
        bool otherBlock = false;
        for (int32_t i = 0; i < holder->GetEquipmentCount() && !otherBlock; ++i)
        {
            CGeneric* item = holder->GetEquipment(i);
            otherBlock = IsA(item->GetClassId(), ClassIds::C10421) && static_cast<C10421*>(item)->BlocksMagicRegen();
        }
        if (!otherBlock && holder->HasMagicRegenPeriod() != 0)
            holder->SetMagicRegenFlag(true);
        holder->RequestRefresh();
    }
    holder->Release();
    Release();
    return 0;
}
