#pragma once

#include <cstdint>

// The values of an object type without an object (the computer players plan with them): armour = the type's five
// armour values; damage = the type's five damage values plus those of each default weapon's missile type; first = 0;
// range and the weapon flags of the last default weapon; a magic-mask bit for each default magic item's kind.
// Answers 1 when the default items hold a weapon.
int32_t GetTypeDefaultValues(int32_t typeId, int32_t armour[5], int32_t damage[5], int32_t& first, int32_t& range,
                             int32_t& weaponFlags, uint32_t& magicMask);
