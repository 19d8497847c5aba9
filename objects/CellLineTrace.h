#pragma once

#include "core/ArrayTypes.h"
#include "core/CShort3.h"

#include <cstdint>

// Lists the cells between two end cells (x and y of each; z is not read) into out as (x, y, 0), in order from the
// start. Mode 1 gives a 4-connected line (every step moves to an orthogonal neighbour); any other mode a two-cell-wide
// line: every cell comes with its side neighbour and a diagonal step adds a corner cell. Answers the count.
int32_t TraceCellLine(const CShort3& start, const CShort3& end, int32_t mode, CShort3Array& out);
