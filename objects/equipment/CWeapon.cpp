#include "objects/equipment/CWeapon.h"

#include "objects/C411.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"

namespace
{

// Record bits of the target flags and the flags they set.
constexpr int32_t RecordGround = 0x1;
constexpr int32_t RecordAir = 0x2;
constexpr int32_t RecordKeepBuilding = 0x4;
constexpr int32_t DamageKinds = 5;
constexpr int32_t ClassPercentages = 4;

} // namespace

uint32_t CWeapon::GetClassId() const
{
    return ClassIds::C121;
}

int32_t CWeapon::InitFromType(int32_t typeId)
{
    if (CEquipment::InitFromType(typeId) == 0)
        return 0;
    const int32_t flags = Value(FieldTargetFlags, 0);
    m_wFlags = 0;
    if ((flags & RecordAir) != 0)
        m_wFlags |= TargetsAir;
    if ((flags & RecordGround) != 0)
        m_wFlags |= TargetsGround;
    if ((flags & RecordKeepBuilding) != 0)
        m_wFlags |= KeepsBuilding;
    m_idMissile = Value(FieldMissile, -1);
    return 1;
}

void CWeapon::Setup(int32_t value)
{
    CEquipment::Setup(value);
    m_idMissile = Value(FieldMissile, -1);
}

int32_t CWeapon::GetFireMode() const
{
    const int32_t mode = Value(FieldFireMode, 2);
    return mode == 1 || (mode >= 3 && mode <= 6) ? mode : 2;
}

int32_t CWeapon::GetRange() const
{
    int32_t range = Value(FieldRange, 0);
    CGeneric* owner = GetOwner();
    if (range >= 2 && owner != nullptr && IsA(owner->GetClassId(), ClassIds::Active))
        range += static_cast<CActive*>(owner)->GetLevelBonus9();
    return range;
}

void CWeapon::GetDamage(int32_t out[5], int32_t add) const
{
    const CParRecord* missile = GetParamRecord(m_idMissile);
    for (int32_t kind = 0; kind < DamageKinds; ++kind)
    {
        const int32_t value = missile != nullptr ? missile->GetIntOr(CMissile::FieldDamage + kind, 0) : 0;
        out[kind] = add != 0 ? out[kind] + value : value;
    }
}

int32_t CWeapon::GetDamageSum() const
{
    int32_t damage[DamageKinds] = {};
    GetDamage(damage, 0);
    int32_t sum = 0;
    for (const int32_t value : damage)
        sum += value;
    return sum;
}

int32_t CWeapon::AddClassPercentages(int32_t out[4]) const
{
    const CParRecord* missile = GetParamRecord(m_idMissile);
    if (missile == nullptr)
        return 0;
    for (int32_t i = 0; i < ClassPercentages; ++i)
        out[i] += missile->GetIntOr(FieldMissileClassPercent + i, 0);
    return 1;
}
