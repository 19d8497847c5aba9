#pragma once

#include "core/CGuid.h"

#include <cstdint>

// The built-in platoon behaviour: a native module under the default platoon-script id, so that platoons made
// without a script (and those of a data set without compiled platoon scripts) move and fight. A compiled module
// of that id in the data takes precedence.
//
// Data area after the state word and the engine's word: the formation mode (1 to 3 formations, 4 each to its own
// place; 4 at start), the values of commands 128 and 129, and the steps a kept command has waited. Command 1 saves
// them as they stand.
void RegisterDefaultPlatoonScript();
void UnregisterDefaultPlatoonScript();
// EA EA EA EA 00 09 00 09 00 00 00 00 00 00 01 05.
CGuid DefaultPlatoonScriptId();

namespace platoonscript
{
// Script file kind of platoon scripts.
inline constexpr uint32_t Kind = 8;
inline constexpr int32_t WordFormation = 2;
inline constexpr int32_t WordValue128 = 3;
inline constexpr int32_t WordValue129 = 4;
inline constexpr int32_t WordWaited = 5;
// Steps after which a kept command ends even while members still move.
inline constexpr int32_t MaxWait = 1800;
// The sleep between looks while no command is kept.
inline constexpr int32_t IdleSleep = 15;
} // namespace platoonscript
