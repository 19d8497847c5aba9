#pragma once

#include <cstdint>

// The developers' console command that places one effect of a type on the shown world: an explosion, smoke or
// burning smoke, a debris fragment (launched from the ground) or an explosion sequence, seen by every side.
// "Game.Effect TYPE X Y LEVEL" names the type by its record name and the cell by its coordinates. It needs the
// common gate (DeveloperConsole.h) and answers 1 when it placed the effect, 0 otherwise.
int32_t ConsoleEffect(const char* text);

void RegisterEffectCommand();
