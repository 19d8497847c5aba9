#pragma once

#include <cstdint>

// Whether the level editor's show-movement-arrows key is held: 1 only in the level editor while it is.
int32_t EditorArrowsKeyHeld();
// The editor's key handling reports the key going down (1) and up (0).
void SetEditorArrowsKey(int32_t held);
