#pragma once

#include <cstdint>

// What the window toolkit needs of the subsystems above it in the link order (the interface's cameras and message
// window, the interface sounds, the game flow). The program fills the record at start-up; until then (and in tests
// that leave an entry empty) the defaults do nothing and answer 0.
struct ToolkitHooks
{
    // Suspends (1) or resumes (0) the game views' cameras while a pausing dialog shows.
    void (*suspendGameCameras)(int32_t suspend) = nullptr;
    // Takes the interface bar's one-line input window off the desktop before a modal dialog opens.
    void (*detachMessageWindow)() = nullptr;
    // Plays style sound `sound` of the interface style as an interface sound.
    void (*playInterfaceSound)(int32_t sound) = nullptr;
    // The game state (0..3 a game or the editor runs, 4 the front end, 5 nothing loaded; 5 by default).
    int32_t (*gameState)() = nullptr;
    // 1 while a game view controller (the human player's) exists.
    int32_t (*hasViewController)() = nullptr;
    // The wave of a sound file of the interface style with one more reference, or null (no sound system, missing
    // file); waveRelease drops that reference.
    void* (*waveGet)(const char* name) = nullptr;
    void (*waveRelease)(void* wave) = nullptr;
    // Whether the game is paused, and pausing (1) or resuming (0) it (message boxes that stop a game).
    int32_t (*isGamePaused)() = nullptr;
    void (*pauseGame)(int32_t pause) = nullptr;
};

const ToolkitHooks& GetToolkitHooks();
// Installs a record; empty entries get their defaults.
void SetToolkitHooks(const ToolkitHooks& hooks);

// The main loop's 50 ms interface clock (the graphics hooks' interface tick).
uint32_t InterfaceTick();
// The screen's size in pixels (the graphics device's), as the toolkit lays windows out on it.
int32_t InterfaceScreenWidth();
int32_t InterfaceScreenHeight();
// The interface's flag word (its low two bits name the screen edge that sliding dialogs never use).
uint32_t InterfaceFlags();
