#pragma once

#include "core/CGuid.h"

#include <cstdint>

class CNativeTable;

// The ScriptGlobal natives that act on the game as a whole: the program's exit code, the end of the game with a
// video, messages, menus and text screens, the day time, day length and game rate, terrain numbers, the experience
// table, music, speech and sounds, and the loading screen's picture. Campaign and mission scripts call them without
// an engine object.
void BindGlobalNatives(CNativeTable& table);

// Game rates a script may set, in ticks per second.
inline constexpr int32_t ScriptMinGameRate = 15;
inline constexpr int32_t ScriptMaxGameRate = 50;
// The last day phase SetTimeOfDay takes (phases of 256 and more reach into the following day).
inline constexpr int32_t ScriptMaxDayPhase = 597;

// The number N of a terrain file whose registered name ends in "TEREN<N>..." (compared in lower case, after the last
// backslash); -1 for a zero id, an id the file system does not know, or another name.
int32_t TerrainNumberOf(const CGuid& terrain);
// The terrain number of the level "Levels\" + name + ".mis"; -1 when the name is null, is no plain file name (it
// holds '\', '/', ':' or ".."), or the level does not read.
int32_t LevelTerrainNumber(const char* levelName);
