#pragma once

#include "core/CShort3.h"

#include <cstdint>

class CMesh;

// An effect attached to a map object (a wake, a glow): where it stands on the map (1/256 cell), its direction byte,
// the effect mesh it shows and its life (ticks left counting down from the total). The holder keeps them in a
// singly linked list; the frame draws each while it draws the holder.
struct EffectNode
{
    EffectNode* next = nullptr;
    CShort3 position;
    uint8_t direction = 0;
    CMesh* effect = nullptr;
    uint16_t lifeLeft = 0;
    uint16_t lifeTotal = 0;
};
