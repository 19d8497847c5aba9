#pragma once

#include <cstdint>

class CGeneric;

// The human player's controller's test of an item the mouse may pick up: an artefact (class 0x14040211) that is
// an artefact holder's kind (0x34040211) or whose type lacks flag bit 15 (a ghost counts by its type).
int32_t IsPickableItem(CGeneric* object);
