#pragma once

#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdint>

namespace terrain
{

// Sets the level-0 cell type of (x, y) as CW::SetCellType does. heard is the world's CellChangesHeard(), asked once
// a pass: while nobody hears the setter's notice, the word is written here without the call.
inline void SetLevel0Type(CW& world, uint32_t type, int32_t x, int32_t y, bool heard)
{
    if (heard)
    {
        world.SetCellType(type, x, y, 0);
        return;
    }
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    word = (word & ~CCellLayers::CellTypeMask) | (type & CCellLayers::CellTypeMask);
}

} // namespace terrain
