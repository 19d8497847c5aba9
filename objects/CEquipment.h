#pragma once

#include "objects/CGeneric.h"
#include "objects/PooledClass.h"

#include <cstdint>

// An equipment item: carried by a unit (its holder), it answers the unit's owner and main object.
class CEquipment : public CGeneric
{
public:
    // Record field of the item's equipment set (0: none).
    static constexpr int32_t FieldEquipmentSet = 32;

    uint32_t GetClassId() const override;
};

class C121 : public CEquipment
{
public:
    uint32_t GetClassId() const override;
};

class CLookRoundEquipment : public CEquipment
{
public:
    uint32_t GetClassId() const override;
};

class C421 : public CEquipment
{
public:
    uint32_t GetClassId() const override;
};

class C10421 : public C421
{
public:
    uint32_t GetClassId() const override;
};

class CMagic : public CEquipment
{
public:
    uint32_t GetClassId() const override;
};

class C1021 : public CEquipment
{
public:
    TARNHELVE_POOLED_CLASS(C1021)
    uint32_t GetClassId() const override;
};
