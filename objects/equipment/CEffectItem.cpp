#include "objects/equipment/CEffectItem.h"

#include "core/CStream.h"
#include "objects/CActive.h"
#include "objects/ClassIds.h"
#include "objects/units/UnitStreams.h"

uint32_t CEffectItem::GetClassId() const
{
    return ClassIds::C1021;
}

int32_t CEffectItem::Step(int32_t flags)
{
    CEquipment::Step(flags);
    CGeneric* holder = GetHolder();
    if (m_bFinished != 0 && holder != nullptr && IsA(holder->GetClassId(), ClassIds::Active))
        static_cast<CActive*>(holder)->RemoveEquipment(this);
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
    m_pRef.Clear();
    if (CEquipment::Load(stream) == 0)
        return 0;
    stream.ReadUShort(m_wKind).ReadByte(m_bFinished).ReadInt(m_nValue);
    for (uint8_t& value : m_abValues)
        stream.ReadByte(value);
    uint8_t ticks = 0;
    stream.ReadByte(ticks);
    m_chTicksLeft = static_cast<int8_t>(ticks);
    units::ReadRef(stream, m_pRef);
    return stream.IsGood() ? 1 : 0;
}

void CEffectItem::ReleaseHeld(int32_t mode)
{
    m_pRef.Clear();
    CEquipment::ReleaseHeld(mode);
}
