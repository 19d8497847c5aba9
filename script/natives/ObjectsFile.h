#pragma once

#include "core/CStr.h"

#include <cstdint>

class CPlayer;
class CStream;

// Objects files: small text files under "Scripts\GameTypes\" that list object types with their cell offsets from a
// centre point, one object a line: "NAME DX, DY, DIRECTION, VARIANT". Level designers write them from an area of the
// map; scripts and the console place them around another point for a side, turned by quarter turns.
namespace objectsfile
{

// The most lines one load places; the rest of a longer file is skipped with a trace line.
inline constexpr int32_t MaxPlacedLines = 4096;
// The longest line read (longer ones go on as the next line) and the longest file name taken.
inline constexpr int32_t MaxLineLength = 256;
inline constexpr int32_t MaxNameLength = 255;

// Whether a caller's file name stays in the game-types folder: 1..255 characters, no '\', '/' or ':' and no "..".
bool IsSafeName(const char* name);
// The file system's name of an objects file: the scripts folder, "\GameTypes\", then the name.
CStr PathOf(const char* name);

// Writes the objects of the current world on the level in the square of cells within radius of (x, y) as lines of
// offsets from (x, y). The number of lines written; 0 without a current world, for a refused name (said on the
// console) or when the file could not be written.
int32_t SaveAreaObjects(int32_t x, int32_t y, int32_t level, int32_t radius, const char* name);

// Places the objects of the file for the player around (x, y) on the level, turned by rotation quarter turns (taken
// modulo 4), and sets the player's loaded gate, teleport and shop-unit positions from what it placed (0, 0, 0 when
// none). The number of lines that named a known type at a cell inside the world, whether or not the object could be
// made there; 0 for a refused name or a file that cannot be read. The player must not be null.
int32_t LoadObjectsFromFile(CPlayer* player, int32_t x, int32_t y, int32_t level, int32_t rotation, const char* name);
// The same over an open read stream of the file's text.
int32_t LoadObjectsFromStream(CPlayer* player, int32_t x, int32_t y, int32_t level, int32_t rotation, CStream& stream);

// The developer console's commands (closed to level scripts): "Objects.SaveArea X, Y, LEVEL, RADIUS NAME" writes an
// objects file of the current world, "Objects.LoadArea X, Y, LEVEL, ROTATION NAME" places one for the player of this
// machine's controller. Each answers the lines written or placed; a text without all five fields does nothing (0).
int32_t SaveAreaCommand(const char* text);
int32_t LoadAreaCommand(const char* text);
void RegisterConsoleCommands();

} // namespace objectsfile
