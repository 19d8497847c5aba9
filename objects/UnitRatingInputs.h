#pragma once

#include <cstdint>

class CPlayer;

// What the computer players weigh a unit type by, read from the type records: the type's defence values plus those
// of the armour among its default equipment, its damage values plus those of its weapon's missile, the weapon's
// attack class and rating value, and a mask with bit k for each magic of kind k among its default equipment.
struct SUnitRatingInputs
{
    static constexpr int32_t Values = 5;
    int32_t defence[Values] = {};
    int32_t damage[Values] = {};
    int32_t spare = 0;
    int32_t weaponRating = 0;
    int32_t weaponClass = 0;
    uint32_t magicMask = 0;
};

// Fills the inputs of the unit type (the player is the side asking; null: none); 1 when one of the type's default
// equipment items is a weapon, else 0 (the inputs are filled either way). An id without record gives 0 and zeros.
int32_t GetUnitRatingInputs(int32_t typeId, CPlayer* player, SUnitRatingInputs& out);
