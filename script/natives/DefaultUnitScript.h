#pragma once

#include "core/CGuid.h"

#include <cstdint>

class CGeneric;
class CScriptInstance;

// The built-in unit scripts: native modules under the unit-script ids of the two unit roles (0 and 1), of builders
// and workers (2, 3) and of role-playing units (6, as role 0) for both owner kinds, so that units act when the data brings no compiled unit script of that id (a compiled one takes precedence).
// They declare the unit commands 5 to 196: stop, move, turn, attack, enter, sleep and camouflage become orders and
// end once the unit stands idle again; the others end at once. An idle unit answers attacks and looks round for
// enemies in view.
void RegisterDefaultUnitScripts();
void UnregisterDefaultUnitScripts();
// The built-in unit-script id of an owner byte (0 human, 1 computer) and a role byte.
CGuid DefaultUnitScriptId(uint8_t ownerByte, uint8_t role);

// What the built-in unit scripts share: the 32-bit words of an instance's data area, and the object a script
// handle names (null when it names none).
namespace unitscript
{
int32_t ReadWord(const CScriptInstance& instance, int32_t index);
void WriteWord(CScriptInstance& instance, int32_t index, int32_t value);
CGeneric* ObjectOf(int32_t handle);
} // namespace unitscript
