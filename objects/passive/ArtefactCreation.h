#pragma once

#include <cstdint>

class CGeneric;

// Creates an object of a type at a cell for the world's delayed creations and the artefact natives: made with no
// owner, given its value and placed at the cell centre on the level (registered on the map). Answers the object
// (its creation reference is dropped, the map holds it) or null when the type cannot be made or placed. The free-
// cell search and the owning player are taken and not used yet.
CGeneric* CreateArtefactOfType(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t search, int32_t value,
                               int32_t player);
