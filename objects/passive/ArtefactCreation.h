#pragma once

#include <cstdint>

class CGeneric;

// Creates an artefact of a type near a cell for the world's delayed creations and the artefact natives. With search
// the first cell along the four axes (north, east, south, west, distance 0 to 63, inside the world's rectangle) that
// a ground unit may stand on is taken, else the cell itself; null when the cell lies in no world. A map artefact
// gets the value and owner (255 for none or a player without a side) and the player mask of the map artefacts
// already on the cell plus its owner's. Answers the object (the map holds it) or null when it cannot be made.
CGeneric* CreateArtefactOfType(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t search, int32_t value,
                               int32_t player);

// The artefact the mission scripts make by type name: CreateArtefactAt with the search taken as a flag and an owner
// only for a player number 0 to 15 (anything else: none). Null for an unknown name or when it cannot be made.
CGeneric* CreateArtefactByName(const char* typeName, int32_t x, int32_t y, int32_t level, int32_t search, int32_t value,
                               int32_t owner);
