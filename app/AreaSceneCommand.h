#pragma once

#include <cstdint>

// The developers' console command that plays an area of the shown world as an area scene (a world of its own in
// slot 3, over the same cells; the world gets its cells and objects back when the scene ends):
// "Game.AreaScene X1 Y1 X2 Y2" takes the cells from (X1, Y1) to (X2, Y2), right and bottom exclusive, widened to
// the 16-cell grid and cut to the world; "Game.AreaScene end" ends the scene that runs (at the next game tick).
// It needs the common gate (DeveloperConsole.h) and answers 1 when it acted, 0 otherwise.
int32_t ConsoleAreaScene(const char* text);

void RegisterAreaSceneCommand();
