#pragma once

// The lobby client's in-game step; the game thread calls it every 100th thread tick of a network game.
void LobbyClientGameStep();
