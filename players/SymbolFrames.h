#pragma once

#include <cstdint>

// The frames of the symbol texture for the map symbol codes 1..26 (entry code - 1).
inline constexpr int32_t SymbolFrameTable[26] = {0,  1,  2,  8,  11, 6,  20, 21, 22, 23, 6, 14, 15,
                                                 24, 25, 26, 13, 13, 27, 63, 61, 6,  3,  7,  0,  0};

// The symbol frame of a code; -1 for no symbol (0, and the codes past the table, which have no picture).
inline constexpr int32_t SymbolFrame(uint32_t code)
{
    return code >= 1 && code <= 26 ? SymbolFrameTable[code - 1] : -1;
}
