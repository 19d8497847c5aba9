#pragma once

#include <cstdint>

class CGeneric;

// The commands the role-playing screens send through the player command exchange (character, inventory, trade,
// depot and hire), so that every peer carries them out alike on the selected role-playing units:
// 24 drop a worn piece (index), 34 raise or lower a skill or magic (skill flag, raise, skill, magic), 35 raise or
// lower a status (raise, status), 36 use an artefact (type), 37 drop artefacts (type, amount; -1 one), 38 take a worn
// piece off (index), 39 sell (merchant, type, count), 40 sell a worn piece (merchant, slot << 16), 41 buy (merchant,
// type, count), 42 hire (unit), 188 store (depot, type, count), 189 store a worn piece (depot, slot << 16),
// 190 take from the depot (depot, type, count). Counts of -1 mean one.
bool IsRPGScreenCommand(int32_t command);
// 0 always: the command ends at once. Nothing happens for an object that is no role-playing unit.
int32_t RunRPGScreenCommand(CGeneric* unit, int32_t command, const int32_t* arguments, int32_t count);
