#pragma once

class CNativeTable;

// Binds the natives by which scripts read and change one side of the game through its player: money and its maximum,
// relations to the other sides, name, race and colour, research and commands, attack alerts, the values and units
// scripts keep for the side, and the switches of the human player's interface.
void BindPlayerSideNatives(CNativeTable& table);
