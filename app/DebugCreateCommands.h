#pragma once

#include <cstdint>

// The developers' console commands that make objects from text, reload objects' meshes and report the memory the
// shown world's objects take. The gated ones need the common gate (DeveloperConsole.h); each answers 1 when it
// acted, 0 otherwise.

// "x1-x2, y1-y2, player Type", "x1-x2, y1-y2 Type", "x, y, player Type" or "x, y Type", each optionally followed by
// "# Item Item ...": objects of the type at every cell of the rectangle (cut to the shown world), owned by the
// player of that number or the controller's, with the items that they take.
int32_t ConsoleCreateObjects(const char* text);
int32_t ConsoleReloadSelectionMeshes();
int32_t ConsoleReloadCursorMeshes();
int32_t ConsoleReloadCellMeshes();
// Writes the object-size report to the trace log.
int32_t ConsoleObjectSizes();

void RegisterDebugCreateCommands();
