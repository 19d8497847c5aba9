#pragma once

#include <cstdint>

// The console commands that load and save levels, terrains and games by name. Every name must stay inside the game's
// folders; names that are read are looked up in the virtual file system, and a mission loads into the first free
// world slot. Each answers the result of the load or save, 0 for a refused name.

int32_t ConsoleLoadMission(const char* name);
int32_t ConsoleSaveLevel(const char* name);
int32_t ConsoleLoadTerrain(const char* name);
int32_t ConsoleSaveTerrain(const char* name);
// "file description": the file name, then one word of description.
int32_t ConsoleSaveGame(const char* text);
int32_t ConsoleLoadGame(const char* name);

void RegisterDebugLevelCommands();
