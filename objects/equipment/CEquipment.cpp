#include "objects/equipment/CEquipment.h"

#include "core/CStr.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"

uint32_t CEquipment::GetClassId() const
{
    return ClassIds::Equipment;
}

int32_t CEquipment::Value(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

void CEquipment::Setup(int32_t)
{
    BindOwner();
}

int CEquipment::Load(CStream& stream)
{
    if (CGeneric::Load(stream) == 0)
        return 0;
    // The owner is not saved: it follows from the holder chain, which is read by now.
    BindOwner();
    return 1;
}

void CEquipment::BindOwner()
{
    m_pOwner = m_pHolder;
    int32_t depth = 0;
    for (CGeneric* holder = m_pHolder; holder != nullptr && depth < MaxHolderDepth;
         holder = holder->GetHolder(), ++depth)
    {
        if (IsA(holder->GetClassId(), ClassIds::Active))
        {
            m_pOwner = holder;
            return;
        }
    }
}

void CEquipment::OnAttach(CActive*, int32_t) {}

void CEquipment::OnDetach(CActive*) {}

void CEquipment::Place() {}

void CEquipment::AttachTo(CActive* holder)
{
    m_bItemFlags = static_cast<uint8_t>(m_bItemFlags | Attached);
    SetHolder(holder);
    m_pOwner = holder;
    Setup(0);
}

int32_t CEquipment::GetSlot() const
{
    return Value(FieldSlot, -1);
}

int32_t CEquipment::GetGroupMask() const
{
    return Value(FieldGroupMask, 0);
}

int32_t CEquipment::GetTier() const
{
    return Value(FieldTier, 0);
}

int32_t CEquipment::GetGroundType() const
{
    return Value(FieldGroundType, -1);
}

uint32_t CLookRoundEquipment::GetClassId() const
{
    return ClassIds::LookRoundEquipment;
}

void CEquipment::GetDropText(CWStr& label, CWStr& labelCopy, int32_t& dropIndex, int32_t& dropValue) const
{
    dropIndex = Value(FieldDropText, 0);
    dropValue = Value(FieldDropValue, 0);
    const CStr key = StrFormat("translateDrop%d", dropIndex);
    label = CWStr();
    TranslateHook(label, key.c_str());
    labelCopy = label;
}
