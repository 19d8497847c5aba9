#pragma once

#include <cstdint>

class CGeneric;

// The next thing a scripted object is to do, left by its script or by the unit's own code and started as soon as the
// object is idle: kind 0 none, 1 wait, 2 to 36 the unit orders.
struct ScriptOrder
{
    uint16_t nKind = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t level = 0;
    uint16_t wAux1 = 0;
    uint16_t wAux2 = 0;
    uint16_t wAux3 = 0;
    // A count, duration, speed, frame or slot, by kind.
    uint16_t wParam = 0;
    int32_t typeId = -1;
    // Counted reference (the holder of the order releases it).
    CGeneric* pObject = nullptr;
};
