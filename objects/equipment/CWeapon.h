#pragma once

#include "objects/equipment/CEquipment.h"

#include <cstdint>

// The item that active objects attack with: its values come from its type record and from its missile type's.
class CWeapon : public CEquipment
{
public:
    enum : int32_t
    {
        FieldMinRange = 37,
        FieldRange = 38,
        FieldMissile = 53,
        FieldFireMode = 56,
        FieldTargetFlags = 57,
    };
    // Missile-type fields: four per-target-class percentages after the five damage values.
    static constexpr int32_t FieldMissileClassPercent = 43;
    // Target flags: air targets, ground targets and points, never switch to a tower unit.
    static constexpr uint16_t TargetsAir = 0x02;
    static constexpr uint16_t TargetsGround = 0x04;
    static constexpr uint16_t KeepsBuilding = 0x08;

    uint32_t GetClassId() const override;
    int32_t InitFromType(int32_t typeId) override;
    void Setup(int32_t value) override;

    // Modes 1, 3, 4, 5 and 6 as the record gives them, any other value 2.
    int32_t GetFireMode() const;
    // Range in cells; from 2 up the holder's level bonus adds; the fine forms in 1/256 cell.
    int32_t GetRange() const;
    int32_t GetRangeFine() const { return GetRange() << 8; }
    int32_t GetMinRangeFine() const { return Value(FieldMinRange, 0) << 8; }
    // The missile type's five damage values copied (or added) into out; zeros without missile unless adding.
    void GetDamage(int32_t out[5], int32_t add) const;
    int32_t GetDamageSum() const;
    // The missile type's four class percentages added into out; 0 without missile type.
    int32_t AddClassPercentages(int32_t out[4]) const;
    int32_t GetMissileType() const { return m_idMissile; }
    uint16_t GetTargetFlags() const { return m_wFlags; }

private:
    uint16_t m_wFlags = 0;
    int32_t m_idMissile = -1;
};
