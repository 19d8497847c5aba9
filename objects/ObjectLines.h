#pragma once

#include "core/CStr.h"

#include <cstdint>

class CGeneric;

// The one-line text form in which levels and the level editor describe placed objects (cells relative to an origin):
//   bridge NAME x, y, heading, raw z, extra
//   CornerOrEdge NAME x, y, level, heading, extra
//   Building x, y, level, heading, entrance x, entrance y, entrance level, player, hit-point percent NAME
//   x, y, level, heading, player, hit-point percent NAME
// Units may go on with " #" and the record names of the equipment they carry beyond their type's defaults; a
// merchant's list also names its wares, the name of a traded type once for each piece.

// Makes and places the object of a line in the world of an index. Null for a line that matches no form, names no
// record (or one over 255 characters), names a player outside 0..15, fails the filter, or whose object cannot be
// made or placed. The answer is held by the world, not by the caller.
CGeneric* CreateObjectFromText(const char* line, int32_t setupValue, int32_t worldIndex, int32_t originX,
                               int32_t originY, int32_t filter);
// Puts a made object down at a cell the way levels do: a building by its own placement (its cells marked, its lights,
// its owner's building list, its assembly point), any other object by CreatePos (a unit only on ground it may stand
// on). Whether the object now stands on the map.
bool PlaceObjectAtCell(CGeneric& object, int32_t x, int32_t y, int32_t level, int32_t alpha, int32_t setupValue,
                       int32_t registerFlag);
// The line of an object; 0 and an empty text for objects that are not written (short-lived effects, 0x80111).
int32_t WriteObjectAsText(CGeneric* object, int32_t originX, int32_t originY, CStr& text);
