#pragma once

#include "objects/equipment/CEquipment.h"

// An armour item: its holder's armour counts it (moving units recompute theirs when the list changes).
class CArmourItem : public CEquipment
{
public:
    uint32_t GetClassId() const override;
};

// The armour items that go with their holder's death and with a drop of everything.
class C10421 : public CArmourItem
{
public:
    uint32_t GetClassId() const override;
};
