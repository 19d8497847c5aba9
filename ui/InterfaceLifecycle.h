#pragma once

#include <cstdint>

// What the interface's start-up asks of the shell (null: a program started for no lobby game, and no player
// profile chosen here).
struct InterfaceLifecycleHooks
{
    // The lobby client was started to play a lobby game: the front end opens on the lobby's screen.
    bool (*startedForLobbyGame)() = nullptr;
    // Loads the last player's profile, or sets a first player up when there was none.
    void (*chooseFirstPlayer)() = nullptr;
};
void SetInterfaceLifecycleHooks(const InterfaceLifecycleHooks& hooks);

// The first player at start-up: with the start-up profile option on, the profile named by the last player's setting
// is loaded, or, with no name, the profile script "Players\player_init.con" sets a first player up; with the option
// off the profile is loaded and, when it is, the main menu becomes the first screen. The shell installs it as the
// hook.
void ChooseFirstPlayerAtStartup();
// With a profile current and no screen pending (bits 0-15), the pending screen becomes the main menu (1); bits
// 16-23 stay.
void SelectMainMenuForProfile();

// The interface's start-up state: no press points, mode 5 (nothing), no in-game windows, the talk and camera locks
// off, the network option from its stored value, the first menu screen chosen, no views or cameras, no focus window. An
// interface made while a game already runs (the start-up scripts may start one) keeps that game's mode, views and
// cameras.
void InitGameInterface();
// Releases everything: the views and cameras, the windows, the message boxes, the desktop's windows and focus.
void ShutdownGameInterface();
// Closes the in-game windows (unless bit 1 of flags) and the front-end screen (unless bit 0). Answers 1.
int32_t DestroyGameInterface(int32_t flags);

// The name of the interface set the mode asks for ("InterfaceMAINMENU" in the front end); empty before the first
// mode and after shut-down.
const char* GetInterfaceSetName();

// The parts of a mode change that concern the views: the old views and their entries go (first), and a game or the
// editor gets new ones with the cameras on, or the front end turns the cameras off (second).
void ForgetGameViewsForMode();
void FollowModeWithViews(int32_t mode);
// The last part of a mode change: without load the interface's windows close; otherwise the set is loaded at the
// interface's size, in the front end always and in a game only once a world exists.
void LoadInterfaceForMode(int32_t mode, int32_t load);
