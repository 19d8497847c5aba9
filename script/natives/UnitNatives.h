#pragma once

class CNativeTable;

// Binds the natives by which scripts change single objects: hit points, magic and their regeneration, damage values
// and damage taken, experience, killing and removal, owner and look, direction and position, the smoke attached to
// an object, interface and protection flags, the current command, the unit's script, the holder's content and the
// depots a player places.
void BindUnitNatives(CNativeTable& table);
