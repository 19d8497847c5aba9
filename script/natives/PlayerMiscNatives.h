#pragma once

class CNativeTable;

// Binds the natives of a script's player for its statistics, air strikes and airlifts, the human player's groups
// and selection, the level list of the player's role-playing character and whether its dead drop their equipment.
void BindPlayerMiscNatives(CNativeTable& table);
