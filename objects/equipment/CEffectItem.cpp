#include "objects/equipment/CEffectItem.h"

#include "objects/CActive.h"
#include "objects/ClassIds.h"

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
