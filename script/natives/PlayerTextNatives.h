#pragma once

class CNativeTable;

// Binds the natives by which scripts talk to a player: the console line and the pinned console text (also as the
// family that formats a key with one to six int or string arguments), and the player's goals: their texts (plain and
// formatted), whether they show, their states and the count of those that show.
void BindPlayerTextNatives(CNativeTable& table);
