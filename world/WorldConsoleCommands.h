#pragma once

#include <cstdint>

// The developers' console entries on the current world: its flag word, shade step and border, the cell overlay
// selector, growing the map into a square, the players' start cells, pictures of the search rings and discs in the
// level-0 tag layer, a path test between two cells, and digging a tunnel line in the level editor.

// The overlay value the terrain renderer shows (CW::GetOverlayValue), 0..17.
int32_t& CellOverlaySelector();

// Each variable's handler takes the new value and answers the current one: a negative flag word, a shade step or a
// border of 0 only answers; a new flag word has the minimap redraw when it shows the world, a new shade step or
// border recomputes the world.
int32_t ConsoleWorldFlags(int32_t value);
int32_t ConsoleWorldShadeStep(int32_t value);
int32_t ConsoleWorldBorder(int32_t value);
int32_t ConsoleMakeSquare();
// Prints "Player 0xNN - 0xXX, 0xYY" for every player entry of the description with a start cell (in the shared
// cell space).
int32_t ConsoleWorldPlayers();
// The search rings (ring r gets r % 15 + 1) and the discs (radius c gets c % 15 + 1) in the level-0 tag layer
// around the map's centre, largest first.
int32_t ConsoleRingPicture();
int32_t ConsoleDiscPicture();
// "x1, y1 x2, y2": the route from the first cell to the second is searched within the map's border frame and the
// route scratch layer is left holding 1 on the cells of the walk down its costs (overlay 6). Answers 1, -1 for
// fewer than four numbers, -2 when no route exists, 0 without a current world.
int32_t ConsolePathTest(const char* text);

// "x1, y1 x2, y2 [wide]": in the level editor digs the tunnel line between the two cells, one cell wide or (wide not
// 0) two, from a dug cell onward. Answers 1, -1 for fewer than four numbers, -2 when the line is refused or the level
// editor is not running, 0 without a current world.
int32_t ConsoleDigTunnel(const char* text);

// Registers the entries under their console names; only the overlay selector and the players' list are open to
// level scripts.
void RegisterWorldConsoleCommands();
