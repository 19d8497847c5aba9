#pragma once

#include <cstdint>

// The developers' console commands that act on the shown world: weather, wind, map visibility, the light map, the
// cell data, the mission script, and drawing every object. Every command needs the common gate (DeveloperConsole.h)
// and answers 1 when it acted, 0 otherwise.

int32_t ConsoleRain(const char* text);
int32_t ConsoleSnow(const char* text);
int32_t ConsoleWeather8(const char* text);
int32_t ConsoleStorm(const char* text);
int32_t ConsoleMeteorRain(const char* text);
int32_t ConsoleWind(const char* text);
int32_t ConsoleRemoveCloud(const char* text);
int32_t ConsoleSetWindVector(const char* text);
int32_t ConsoleShiftWindVector(const char* text);
int32_t ConsoleMeteor(const char* text);
int32_t ConsoleMeteorRainAtCursor();
int32_t ConsoleRevealAround();
int32_t ConsoleRevealAroundFlags(int32_t flags);
int32_t ConsoleHideAround();
int32_t ConsoleRevealWorld();
int32_t ConsoleShowAllObjects();
int32_t ConsoleRecomputeWorld();
int32_t ConsoleTintLightMap(const char* text);
int32_t ConsoleMissionEvent();

void RegisterDebugWorldCommands();
