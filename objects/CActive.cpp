#include "objects/CActive.h"

#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"

CActive::CActive() = default;

CActive::~CActive()
{
    ClearCommandList();
    SetCurrentCommand(nullptr);
    ReleaseEquipment();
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
    ClearCommandList();
    CMapObject::ReleaseHeld(mode);
}

void CActive::ReleaseEquipment()
{
    while (m_equipment.GetSize() > 0)
    {
        CGeneric* item = m_equipment[m_equipment.GetSize() - 1];
        m_equipment.RemoveAt(m_equipment.GetSize() - 1);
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

int32_t CActive::CanTakeEquipment(int32_t typeId, int32_t)
{
    const CParRecord* record = GetParamRecord(typeId);
    return record != nullptr && IsA(static_cast<uint32_t>(record->GetInt(FieldClassId)), ClassIds::Equipment) ? 1 : 0;
}

CGeneric* CActive::AddEquipmentOfType(int32_t typeId, int32_t, int32_t, int32_t, int32_t)
{
    CGeneric* item = CreateObjectOfType(typeId);
    if (item == nullptr)
        return nullptr;
    // The unit keeps the creation reference.
    item->SetHolder(this);
    m_equipment.Add(item);
    item->PickVariant();
    return item;
}

bool CActive::IsDefaultEquipment(int32_t typeId) const
{
    if (m_pTypeRecord == nullptr)
        return false;
    for (int32_t i = 0; i < DefaultEquipmentCount; ++i)
    {
        if (m_pTypeRecord->GetIntOr(FirstDefaultEquipmentField + 2 * i, -1) == typeId)
            return true;
    }
    return false;
}

uint32_t C80111::GetClassId() const
{
    return ClassIds::C80111;
}

uint32_t C40111::GetClassId() const
{
    return ClassIds::C40111;
}

uint32_t C1040111::GetClassId() const
{
    return ClassIds::C1040111;
}

uint32_t C2040111::GetClassId() const
{
    return ClassIds::C2040111;
}
