#pragma once

#include <cstdint>

// The level editor's keys that act while they are held. A key going down with the modifier key held (0: none):
// 1 when it is the editor's show-links binding, which then shows the terrain's movement arrows until its key or its
// modifier goes up.
int32_t EditorHeldKeyDown(int32_t scanCode, int32_t modifier);
void EditorHeldKeyUp(int32_t scanCode);
