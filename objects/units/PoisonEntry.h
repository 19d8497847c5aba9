#pragma once

#include <cstdint>

class CGeneric;

// A running poison of a unit: ticks left, damage per tick and the unit that poisoned (counted; null when gone).
struct PoisonEntry
{
    int32_t ticksLeft = 0;
    float damagePerTick = 0.0f;
    CGeneric* poisoner = nullptr;
};
