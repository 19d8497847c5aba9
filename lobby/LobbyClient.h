#pragma once

// The lobby client's in-game step; the game thread calls it every 100th thread tick of a network game.
void LobbyClientGameStep();

// Set when the program was started to play a lobby game (the lobby client launched it); the front end then opens on
// the lobby's screen.
bool IsStartedForLobbyGame();
void SetStartedForLobbyGame(bool started);
