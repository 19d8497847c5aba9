#pragma once

#include "core/CRefPtr.h"
#include "objects/PooledClass.h"
#include "objects/equipment/CEquipment.h"

#include <cstdint>

// The item that carries a timed effect in its holder's equipment list: its kind (the effect channel's), a value, five
// effect values, the steps it has left (-1: no countdown), an object it keeps, and the finished flag that ends it (it
// leaves its holder at its next step).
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

    uint16_t m_wKind = 0;
    uint8_t m_bFinished = 0;
    int32_t m_nValue = 0;
    uint8_t m_abValues[EffectValues] = {};
    int8_t m_chTicksLeft = -1;
    CRefPtr<CGeneric> m_pRef;
};
