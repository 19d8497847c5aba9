#pragma once

#include <cstdint>

// Installs the window system's drawing backend, the main window's operations that graphics calls, the interface's
// answers to the drawing layer and the main window's quit for the interface.
void InstallGraphicsHooks();
// The drawing layer's desktop hook: flag 1 (what a frame asks for) draws the desktop's windows by layer and then its
// overlay layer over them; flag 0 the windows without the overlay layer.
void DrawDesktop(int32_t flag);
// The interface style's sounds through the sound service: its waves got and released, a style sound played by its
// number (part of InstallGraphicsHooks).
void InstallInterfaceSoundHooks();
// The interface reads the current world's mission options (0 without a world) (part of InstallGraphicsHooks).
void InstallInterfaceWorldHooks();
// The interface's start-up asks the lobby whether the program was started for a lobby game and chooses the first
// player from the last player's profile (part of InstallGraphicsHooks).
void InstallInterfaceLifecycleHooks();
