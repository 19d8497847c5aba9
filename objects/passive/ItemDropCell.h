#pragma once

#include <cstdint>

class CMapObject;

// The cell where an item dropped by the holder lands: its own cell (allowOwnCell) and the eight neighbours in the
// order of its heading (ahead, then turning either way), each a cell ground units may stand on and, for a
// neighbour, open from the holder's cell. A free cell beats an occupied one, then the fewest map artefacts win;
// the holder's cell when none qualifies. Answers 1.
int32_t FindItemDropCell(const CMapObject& holder, int32_t allowOwnCell, int32_t& x, int32_t& y, int32_t& level);
