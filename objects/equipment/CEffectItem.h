#pragma once

#include "objects/PooledClass.h"
#include "objects/equipment/CEquipment.h"

#include <cstdint>

// The item that carries a timed effect in its holder's equipment list: its kind (the effect channel's), a value, five
// effect values, and the finished flag that ends it (it leaves its holder at its next step).
class CEffectItem : public CEquipment
{
public:
    TARNHELVE_POOLED_CLASS(CEffectItem)
    static constexpr int32_t EffectValues = 5;

    uint32_t GetClassId() const override;
    int32_t Step(int32_t flags) override;

    uint16_t m_wKind = 0;
    uint8_t m_bFinished = 0;
    int32_t m_nValue = 0;
    uint8_t m_abValues[EffectValues] = {};
};
