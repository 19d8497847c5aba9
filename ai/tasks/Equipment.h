#pragma once

// What the equipment catalogue and the equipment orders of the computer player read of item types (the CAIPlayer
// operations live in EquipmentCatalogue.cpp and EquipmentOrders.cpp).
#include "objects/CParRecord.h"
#include "objects/equipment/CEquipment.h"

#include <cstdint>

namespace aiequipment
{
// Kinds of a catalogue entry, from its items' class: weapons (0x121), other equipment, magic (0x821).
inline constexpr int32_t KindWeapon = 0;
inline constexpr int32_t KindOther = 1;
inline constexpr int32_t KindMagic = 2;

// The version of an item within its update line: the record index of its type.
inline int32_t VersionOf(int32_t typeId)
{
    return typeId & 0xFFFF;
}
// The building type that researches or makes the item, -1 when none (or without a record).
inline int32_t ProducerOf(const CParRecord* record)
{
    return record != nullptr ? record->GetIntOr(CEquipment::FieldResearchBuilding, -1) : -1;
}
} // namespace aiequipment
