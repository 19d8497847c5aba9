#pragma once

#include "core/CByte3.h"
#include "core/CShort3.h"

#include <cstdint>

class CGeneric;

// Where an object riding on a carrier is drawn: without carrier its own place and direction; with one the carrier's
// place and direction, moved to the carrier's mesh point attach + 8 (a negative attach: the carrier's own place)
// and turned by the object's own direction. The offset of that point, turned by the carrier's direction, is kept in
// the object's cache (key and offset) while the carrier's animation frames and direction stay.
void PlaceAtCarrierAnchor(const CGeneric& object, int32_t attach, uint16_t& key, CShort3& offset, CShort3& position,
                          CByte3& direction);
