#pragma once

#include "core/CRefPtr.h"
#include "objects/PooledClass.h"
#include "objects/equipment/CEquipment.h"

#include <cstdint>

// The item that carries a timed effect in its holder's equipment list, and the sign that the holder is under an aura
// (the aura effect): its kind (the effect channel's aura bit: 1, 8, 16, 32, 64 or 128), a value, five effect values
// (the armour per damage kind of kind 8), the steps it has left (-1: no countdown; 22 after each refresh of an armour
// aura), an object it keeps, and the finished flag that ends it (it then stays in its holder's list, neither shown nor
// stepped, and the next aura of its kind takes it up again).
class CEffectItem : public CEquipment
{
public:
    TARNHELVE_POOLED_CLASS(CEffectItem)
    static constexpr int32_t EffectValues = 5;

    uint32_t GetClassId() const override;
    int32_t Step(int32_t flags) override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    void ReleaseHeld(int32_t mode) override;
    // An armour aura's refresh: its values, and the steps until it ends unless refreshed again.
    void Refresh(const uint8_t values[EffectValues]);
    // Whether the sign is drawn: not once ended; a regeneration sign only while its holder regenerates.
    int32_t IsShown() const;
    static constexpr int8_t RefreshSteps = 22;
    static constexpr uint16_t KindArmour = 8;
    static constexpr uint16_t KindHPRegen = 16;
    static constexpr uint16_t KindMagicRegen = 32;

    uint16_t m_wKind = 0;
    uint8_t m_bFinished = 0;
    int32_t m_nValue = 0;
    uint8_t m_abValues[EffectValues] = {};
    int8_t m_chTicksLeft = -1;
    CRefPtr<CGeneric> m_pRef;
};
