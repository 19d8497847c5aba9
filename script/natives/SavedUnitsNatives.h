#pragma once

class CNativeTable;

// Binds the natives by which scripts carry a player's units between missions and place objects files: saving units
// (all, of a type, in an area, one) into numbered buffers of the player's side, counting, restoring, copying, moving
// and sorting them, and loading an objects file around a point with the gate, teleport and shop-unit positions it
// placed.
void BindSavedUnitsNatives(CNativeTable& table);
