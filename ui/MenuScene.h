#pragma once

#include <cstdint>

// The main menu's background scene (a campaign of the folder "MainMenu\" played behind the menus) and the front
// end's small hooks.

// A change of the game state: the front end (4) and nothing loaded (5) start the scene.
void OnGameStateChanged(int32_t state);
// Starts a scene when "Interface\MainMenuCutscene" allows it (missing: 1 is written and used), no "-benchmark"
// campaign is named and "MainMenu\" lists a campaign; the campaign is drawn with the interface's own random numbers.
void StartMainMenuScene();
// 1 when a scene would start.
int32_t IsMainMenuSceneAvailable();
// 0 for the statistics (9), the lobby (12) and the slide show (20), which the scene runs behind; 1 for every other.
int32_t ScreenStopsMenuScene(int32_t screen);
// After the running campaign loaded levels: in the scene the screen is shown again over the new world; otherwise the
// in-game set is loaded again when the in-game windows are gone.
void RefreshInterfaceAfterWorldChange();
// 1 when one of the folders "Campaigns1\" to "Campaigns9\" lists a campaign.
int32_t HasNumberedCampaigns();
// The front end's role-playing mode (0: the strategy variants of the main menu).
void SetFrontEndRPGMode(int32_t value);
int32_t GetFrontEndRPGMode();
void RegisterFrontEndRPGModeConsoleEntry();
// The speed keys: the game rate afterwards, 5 up to at most 50 or 5 down to at least 15; a network game keeps its
// rate.
int32_t IncreaseGameSpeedKey();
int32_t DecreaseGameSpeedKey();
// The interface before a level or a saved game is loaded: the front-end screen goes, the in-game windows stay.
void DestroyGameInterfaceKeepPanels();
