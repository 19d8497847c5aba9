/*
 * Runs an effect on its holder for a count of steps, then marks it finished instead of removing
 * it, so that a refresh can start the same item again. The two regeneration kinds depend on the
 * holder's state: while it has nothing to regenerate they are hidden and their count stands still.
 */
#include "objects/equipment/CEffectItem.h"

#include "core/CStream.h"
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "objects/units/UnitStreams.h"

#include <algorithm>

uint32_t CEffectItem::GetClassId() const
{
    return ClassIds::C1021;
}

namespace
{

CActive* HolderActive(CGeneric* holder)
{
    return holder != nullptr && IsA(holder->GetClassId(), ClassIds::Active) ? static_cast<CActive*>(holder) : nullptr;
}

bool RegeneratesHP(CActive& holder)
{
    return (holder.GetFlags() & CActive::FlagHPRegen) != 0 && holder.GetHitPoints() < holder.GetMaxHitPoints();
}

bool RegeneratesMagic(CActive& holder)
{
    return (holder.GetFlags() & CActive::FlagMagicRegen) != 0 &&
           holder.GetMagicPointsF() < static_cast<float>(holder.GetMaxMagicPoints());
}

} // namespace

void CEffectItem::Refresh(const uint8_t values[EffectValues])
{
    std::copy(values, values + EffectValues, m_abValues);
    m_bFinished = 0;
    // An effect that ran out has a count of -1, which would read as endless if only the finished
    // mark were cleared.
    m_chTicksLeft = RefreshSteps;
}

int32_t CEffectItem::IsShown() const
{
    if (m_bFinished != 0)
        return 0;
    CActive* holder = HolderActive(GetHolder());
    if (holder == nullptr)
        return 1;
    if (m_wKind == KindHPRegen)
        return RegeneratesHP(*holder) ? 1 : 0;
    if (m_wKind == KindMagicRegen)
        return RegeneratesMagic(*holder) ? 1 : 0;
    return 1;
}

int32_t CEffectItem::Step(int32_t flags)
{
    // An ended effect stays with its holder, unseen and still, until an aura of its kind brings it back.
    if (m_bFinished != 0)
        return 1;
    CActive* holder = HolderActive(GetHolder());
    if (holder != nullptr && ((m_wKind == KindHPRegen && !RegeneratesHP(*holder)) ||
                              (m_wKind == KindMagicRegen && !RegeneratesMagic(*holder))))
        return 1;
    if (CEquipment::Step(flags) == 0)
        return 0;
    // A negative count on an unfinished effect never runs out. From 2 the count goes 1, 0, -1, so
    // the effect ends on the third step.
    if (m_chTicksLeft < 0)
        return 1;
    if (--m_chTicksLeft < 0)
    {
        // Marked before the recompute, so that the holder's armour is worked out with this effect
        // already ended.
        m_bFinished = 1;
        if (m_wKind == KindArmour && holder != nullptr)
            holder->RecomputeAuraArmour();
    }
    return 1;
}

int CEffectItem::Save(CStream& stream)
{
    if (CEquipment::Save(stream) == 0)
        return 0;
    stream.WriteUShort(m_wKind).WriteByte(m_bFinished).WriteInt(m_nValue);
    for (const uint8_t value : m_abValues)
        stream.WriteByte(value);
    stream.WriteByte(static_cast<uint8_t>(m_chTicksLeft));
    units::WriteRef(stream, m_pRef.Get());
    return stream.IsGood() ? 1 : 0;
}

int CEffectItem::Load(CStream& stream)
{
    // Dropped first, so that a load failing in the base part leaves no old reference behind.
    m_pRef.Clear();
    if (CEquipment::Load(stream) == 0)
        return 0;
    stream.ReadUShort(m_wKind).ReadByte(m_bFinished).ReadInt(m_nValue);
    for (uint8_t& value : m_abValues)
        stream.ReadByte(value);
    uint8_t ticks = 0;
    stream.ReadByte(ticks);
    // Back to signed: a stored 255 is -1 again, which keeps an endless effect endless.
    m_chTicksLeft = static_cast<int8_t>(ticks);
    units::ReadRef(stream, m_pRef);
    return stream.IsGood() ? 1 : 0;
}

void CEffectItem::ReleaseHeld(int32_t mode)
{
    m_pRef.Clear();
    CEquipment::ReleaseHeld(mode);
}
